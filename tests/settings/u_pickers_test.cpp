// The folder picker appears where its mode says, starts in the given folder (or the root when
// that is no folder) and returns the confirmed folder; the about window shows the version and
// the page's link, the credits window the list at each showing.
#include "base/Texts.h"
#include "base/Version.h"
#include "settings/AboutInfo.h"
#include "settings/Credits.h"
#include "settings/u_SelectDirectoryEx.h"
#include "settings/u_about.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using settings::TDialogPositionMode;

using testsupport::onNextModal;

TEST(FolderPicker, PlacedByModeStartsWhereAskedAndReturnsTheFolder) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    const QString start = home.path() + QStringLiteral("start");
    const QString root = home.path() + QStringLiteral("root");
    const QString chosen = home.path() + QStringLiteral("start/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen) && QDir().mkpath(root));
    QWidget owner;
    // The owner gets a fixed geometry, and its frameGeometry is passed to dialogTopLeft to work
    // out the expected position.
    owner.setGeometry(40, 30, 300, 200);
    owner.show();
    // The same primary-screen area is used for the expected position, so the picker is expected to
    // place itself on that screen.
    const QRect monitor = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        TDialogPositionMode mode;
        QString directory;
        QString expectedStart;
    };
    // In the fixed case the given folder does not exist, so the picker is expected to start in
    // root instead.
    const Case cases[] = {
        {"monitor centre", TDialogPositionMode::dpmMonitorCenter, start, start},
        {"owner centre", TDialogPositionMode::dpmFormCenter, start, start},
        {"fixed", TDialogPositionMode::dpmFixed, home.path() + "missing", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint placed;
        QSize size;
        QString startedIn;
        // The position, size and starting folder are recorded before the folder is changed to
        // chosen.
        onNextModal<QFileDialog>([&](QFileDialog* d) {
            placed = d->pos();
            size = d->size();
            startedIn = d->directory().absolutePath();
            // With nothing typed or selected, the folder shown is the one confirmed.
            d->setDirectory(chosen);
            static_cast<QDialog*>(d)->accept();
        });
        QString folder = c.directory;
        // The arguments 7 and 9 are the fixed corner, which is only used in dpmFixed mode.
        ASSERT_TRUE(SelectDirectoryEx(&owner, QStringLiteral("Titel"), root, folder,
                                      settings::sdNewFolderButton, c.mode, 7, 9));
        EXPECT_EQ(folder, chosen) << folder.toStdString() << " vs " << chosen.toStdString();
        EXPECT_EQ(startedIn, c.expectedStart);
        // The expected point is worked out from the picker's own size with dialogTopLeft, so each
        // mode is checked against the placement rule and not against fixed numbers.
        const QPoint expected =
            settings::dialogTopLeft(c.mode, owner.frameGeometry(), monitor, size, QPoint(7, 9));
        EXPECT_EQ(placed, expected);
    }
    // The fixed corner really is the given one.
    EXPECT_EQ(settings::dialogTopLeft(TDialogPositionMode::dpmFixed, {}, monitor, {}, {7, 9}),
              QPoint(7, 9));
    // Cancelled: false, and the folder as it was.
    onNextModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    QString folder = start;
    // A cancelled picker returns false and leaves folder unchanged, even with no owner and the
    // default arguments.
    EXPECT_FALSE(SelectDirectoryEx(nullptr, QStringLiteral("Titel"), QString(), folder));
    EXPECT_EQ(folder, start);
}

TEST(AboutAndCredits, VersionLinkAndTheListAtEachShowing) {
    testsupport::guiApp();
    TFrmAbout about;
    // The version label must equal GetCurrentVersion with all five flags set, begin with "Version
    // " and contain three dots.
    EXPECT_EQ(about.versionLabel()->text(), GetCurrentVersion(true, true, true, true, true));
    EXPECT_TRUE(about.versionLabel()->text().startsWith(QStringLiteral("Version ")));
    EXPECT_EQ(about.versionLabel()->text().count(QLatin1Char('.')), 3);
    // The link label must carry aboutPage as a quoted href and open it in an outside browser.
    EXPECT_TRUE(about.linkLabel()->text().contains(QStringLiteral("href=\"") +
                                                   settings::aboutPage() + QLatin1Char('"')));
    EXPECT_TRUE(settings::aboutPage().endsWith(QStringLiteral("/vaskelo.html")));
    EXPECT_TRUE(about.linkLabel()->openExternalLinks());

    const QString shots = qEnvironmentVariable("VASKELO_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        about.show();
        about.grab().save(shots + QStringLiteral("/about.png"));
    }
    TfrmCopyrights credits;
    EXPECT_EQ(credits.windowTitle(), QStringLiteral("Copyrights"));
    for (int lang : {1, 2}) {
        // The Language global is changed before each showing, and the credits text must follow it.
        Language = lang;
        credits.show();
        const QString text = credits.view()->toPlainText();
        EXPECT_TRUE(text.startsWith(textFor(lang, Tx::CreditsHeading)));
        for (const settings::CreditEntry& e : settings::builtInCredits()) {
            EXPECT_TRUE(text.contains(e.name)) << e.name.toStdString();
            // For language 2 each entry's English use text is expected, and for any other language
            // its German one.
            EXPECT_TRUE(text.contains(lang == 2 ? e.useEnglish : e.useGerman));
        }
        // After showing, the text cursor is expected at position 50, and the view must be
        // read-only.
        EXPECT_EQ(credits.view()->textCursor().position(), 50);
        EXPECT_TRUE(credits.view()->isReadOnly());
        if (!shots.isEmpty())
            credits.grab().save(QStringLiteral("%1/credits-%2.png").arg(shots).arg(lang));
        // The window is hidden so that the next iteration's show builds the text again.
        credits.hide();
    }
    // Language is set back to 1 at the end.
    Language = 1;
}

} // namespace
