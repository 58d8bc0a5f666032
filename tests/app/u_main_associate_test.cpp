// The hidden menu entry "Dateien registrieren" in the main window: it registers the running
// program in the user's desktop and says so, or says why nothing was registered.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/FileAssociations.h"
#include "base/Texts.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Answerer = testsupport::MessageAnswerer;

class MainWindowAssociate : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before any widget is built.
        testsupport::guiApp();
        ASSERT_TRUE(home_.ok());
        // Program directories are pointed under the scratch home, so the test writes nothing
        // outside it.
        setupDirectories(home_.path());
        config_ = home_.path() + "home/.config/";
        entry_ = home_.path() + "home/.local/share/applications/vaskelo.desktop";
        QDir().mkpath(config_);
    }
    void trigger() {
        TForm1 f(home_.path());
        // The spy is attached before show so the signal cannot be missed. It may already have
        // fired during show, hence the isEmpty check before waiting.
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        if (started.isEmpty())
            ASSERT_TRUE(started.wait(5000));
        QAction* a = f.findChild<QAction*>("Dateienregistrieren1");
        ASSERT_NE(a, nullptr);
        // The entry is hidden in the menu, yet triggering it still runs the registration.
        EXPECT_FALSE(a->isVisible());
        a->trigger();
    }
    testsupport::ScratchHome home_;
    QString config_, entry_;
};

TEST_F(MainWindowAssociate, RegistersTheRunningProgramAndSaysSo) {
    // The user's own lines must stay at the start of the file after registration adds to it.
    const QByteArray mine = "# mine\n[Default Applications]\naudio/mpeg=other.desktop;\n";
    ASSERT_TRUE(testsupport::writeFile(config_ + "mimeapps.list", mine));
    Answerer answers;
    trigger();
    ASSERT_EQ(answers.texts.size(), 1);
    // Only the start is compared, since the message may continue after the formatted count and
    // path.
    EXPECT_TRUE(answers.texts.first().startsWith(
        tx(Tx::AssociationDone).arg(vaskeloFileAssocs().size()).arg(entry_)))
        << answers.texts.first().toStdString();
    const QByteArray entry = testsupport::readFile(entry_);
    // The Exec line carries the program's own path followed by the desktop-entry field code for a
    // list of files.
    EXPECT_TRUE(entry.contains(
        "\nExec=" + desktopExecArgument(QCoreApplication::applicationFilePath()).toUtf8() +
        " %F\n"));
    const QByteArray list = testsupport::readFile(config_ + "mimeapps.list");
    EXPECT_TRUE(list.startsWith(mine));
    EXPECT_TRUE(list.contains("\naudio/mpeg=vaskelo.desktop;\n"));
}

TEST_F(MainWindowAssociate, UnreadableListIsNamedAndNothingIsWritten) {
    // A directory in place of the list makes the file unreadable as a file.
    ASSERT_TRUE(QDir().mkpath(config_ + "mimeapps.list"));
    Answerer answers;
    trigger();
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.icons.first(), QMessageBox::Warning);
    EXPECT_TRUE(answers.texts.first().contains(config_ + "mimeapps.list"))
        << answers.texts.first().toStdString();
    // A failed read must leave no desktop entry behind.
    EXPECT_FALSE(QFile::exists(entry_));
}

} // namespace
