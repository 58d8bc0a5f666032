// Qt's own dialogs and buttons follow the program's language, at start and after a switch.
#include "app/u_main.h"
#include "base/QtTranslations.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QApplication* app() {
    return testsupport::guiApp();
}

// Plain strings so that a failure prints the words.
std::string withoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&')).toStdString();
}

std::string yesButtonText() {
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    return withoutMnemonic(box.button(QMessageBox::Yes)->text());
}

std::string fileDialogCancelText() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons || !buttons->button(QDialogButtonBox::Cancel))
        return "<no cancel button>";
    return withoutMnemonic(buttons->button(QDialogButtonBox::Cancel)->text());
}

} // namespace

TEST(QtTranslations, StandardButtonsFollowTheLanguage) {
    app();
    const QString qtGerman =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    ASSERT_TRUE(QFile::exists(qtGerman))
        << qtGerman.toStdString() << " is missing: install Debian's qt6-translations-l10n";

    testsupport::ScratchHome home;
    {
        TForm1 f(home.path()); // German by default
        EXPECT_EQ(yesButtonText(), "Ja");
        EXPECT_EQ(fileDialogCancelText(), "Abbrechen");

        f.changeLanguage(2);
        EXPECT_EQ(yesButtonText(), "Yes");
        EXPECT_EQ(fileDialogCancelText(), "Cancel");

        f.changeLanguage(1);
        EXPECT_EQ(yesButtonText(), "Ja");
        f.changeLanguage(2);
    }
    // A start with English stored drops German texts left over in the process.
    ASSERT_TRUE(useQtTranslations(1));
    TForm1 again(home.path());
    EXPECT_EQ(yesButtonText(), "Yes");
}
