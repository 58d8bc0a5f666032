// The main window's update check against a local HTTP server: silent after the start unless a
// newer version exists, a message when asked from the menu, the questions, and the download
// dialog that offers the folder only for a complete file and keeps a failure on screen.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "base/Version.h"
#include "support/FaultInjection.h"
#include "support/GuiApp.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "update/u_updatedlg.h"
#include "widgets/u_MyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

// Answers every message box that comes up, in order, and keeps its text. Runs on a timer, so
// it also answers boxes that wait in their own event loop.
class BoxAnswers {
public:
    // Answers are used front to back, one per box, and every box after the list runs out gets Ok.
    // The timer starts at once, so build the object before the code that opens the first box.
    explicit BoxAnswers(QList<QMessageBox::StandardButton> answers) : answers_(answers) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Only a message box that is the active modal widget is handled; for any other modal
            // widget qobject_cast gives null and the tick does nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The click comes later, so the box can still be open on the next 20 ms tick; the
            // property keeps that box from taking a second answer.
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            texts.append(box->text());
            const auto answer = answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
            QAbstractButton* b = box->button(answer);
            // If the box lacks the asked button, its first button is clicked instead, e.g. Ok
            // asked of a box that offers only Yes and No.
            if (!b)
                b = box->buttons().value(0);
            // The click is posted to the event loop rather than made inside the timer slot, so it
            // runs after the slot has returned.
            QTimer::singleShot(0, b, &QAbstractButton::click);
        });
        timer_.start();
    }
    // The text of each answered box, in the order the boxes appeared; the tests compare this list
    // and its size.
    QStringList texts;

private:
    QTimer timer_;
    QList<QMessageBox::StandardButton> answers_;
};

class MainUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        // "/same" reports the running version, while "/newer" and "/gone" report 4.10 with a file
        // name. Only the "/newer" file has a download route, so the "/gone" download ends in the
        // 404 that the failure test expects.
        server_.route("/same", HttpRoute("<p>Vers: " + programVersion().toUtf8() + "<br>"));
        server_.route("/newer", HttpRoute("<p>Vers: 4.10<br>Linux: vaskelo_4.10_amd64.deb<br>"));
        server_.route("/gone", HttpRoute("<p>Vers: 4.10<br>Linux: gone_4.10_amd64.deb<br>"));
        // The download test compares the saved file with exactly these 300000 bytes.
        server_.route("/downloads/vaskelo_4.10_amd64.deb", HttpRoute(QByteArray(300000, 'v')));
    }
    void start(TForm1& f, const QString& page, bool automatic) {
        // Both settings are written before show(), so the window finds them when it starts;
        // automatic decides whether a check runs after the start.
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kLookForUpdates, automatic ? 1 : 0);
        setIniString(SettingsKeys::kSettings, SettingsKeys::kUpdatePageUrl, server_.url(page));
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        // The signal may already have come during show(), and a wait started after that would time
        // out. The ASSERT only leaves this helper, not the test.
        if (started.isEmpty()) {
            ASSERT_TRUE(started.wait(5000));
        }
    }
    void menu(TForm1& f) { f.findChild<QAction*>(QStringLiteral("nachUpdatessuchen1"))->trigger(); }
    Tfrm_updatedlg* dialog(TForm1& f) { return f.findChild<Tfrm_updatedlg*>(); }

    // The window's application object before the server thread would make a plain one.
    QApplication* app_ = testsupport::guiApp();
    testsupport::ScratchHome home_;
    LocalHttpServer server_;
};

TEST_F(MainUpdate, automaticCheckIsSilentAndTheMenuSaysTheVersionIsCurrent) {
    TForm1 f(home_.path());
    BoxAnswers boxes({});
    start(f, QStringLiteral("/same"), true);
    // One request proves that the automatic check ran; the extra 300 ms give a late box time to
    // show.
    ASSERT_TRUE(testsupport::runUntil([&] { return server_.requests() == 1; }, 5000));
    testsupport::runUntil([] { return false; }, 300);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    menu(f);
    ASSERT_TRUE(testsupport::runUntil([&] { return !boxes.texts.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("diese Version ist aktuell")});
    // One request came from the start and one from the menu.
    EXPECT_EQ(server_.requests(), 2);
}

TEST_F(MainUpdate, automaticCheckOnlyWhenTheSettingAsks) {
    TForm1 f(home_.path());
    BoxAnswers boxes({});
    start(f, QStringLiteral("/newer"), false);
    testsupport::runUntil([] { return false; }, 500);
    // With the setting off, no request reaches the server within 500 ms.
    EXPECT_EQ(server_.requests(), 0);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(MainUpdate, newerVersionIsDownloadedAndTheFolderOffered) {
    TForm1 f(home_.path());
    // Download it; then do not switch to the folder, so the program keeps running.
    BoxAnswers boxes({QMessageBox::Yes, QMessageBox::No});
    start(f, QStringLiteral("/newer"), true);
    // The two boxes are the download question and then the question about the folder, which is
    // answered No.
    ASSERT_TRUE(testsupport::runUntil([&] { return boxes.texts.size() == 2; }, 10000))
        << boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("neue Version: 4.10\nvorhandene Version: ") +
                                        programVersion()))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("vaskelo_4.10_amd64.deb")));
    const QString target = GetDownloadsFolder() + QStringLiteral("/vaskelo_4.10_amd64.deb");
    EXPECT_EQ(testsupport::readFile(target), QByteArray(300000, 'v'));
    // Only the finished file may remain in the folder, with no partial or temporary file left
    // beside it.
    EXPECT_EQ(
        testsupport::strayFiles(GetDownloadsFolder(), {QStringLiteral("vaskelo_4.10_amd64.deb")}),
        QStringList());
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainUpdate, failedDownloadStaysInTheDialogAndOffersNoFolder) {
    TForm1 f(home_.path());
    BoxAnswers boxes({QMessageBox::Yes});
    // The automatic check is off, so the only request for the page comes from the menu.
    start(f, QStringLiteral("/gone"), false);
    menu(f);
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return dialog(f) && dialog(f)->BtnCancel->text() == QStringLiteral("schließen"); },
        10000));
    Tfrm_updatedlg* d = dialog(f);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->LblStatus->text(),
              QStringLiteral("Fehler: Download fehlgeschlagen (HTTP 404 Not Found)"));
    // A failed download opens no folder question and no error box.
    EXPECT_EQ(boxes.texts.size(), 1); // the download question only
    EXPECT_FALSE(QFileInfo::exists(GetDownloadsFolder() + QStringLiteral("/gone_4.10_amd64.deb")));
    EXPECT_TRUE(testsupport::strayFiles(GetDownloadsFolder(), {}).isEmpty());
    d->BtnCancel->click();
    EXPECT_TRUE(testsupport::runUntil([&] { return dialog(f) == nullptr; }, 3000));
}

TEST_F(MainUpdate, escapeCancelsARunningDownload) {
    // The route is replaced with one that stalls, so the download is still running when it is
    // cancelled.
    server_.route("/downloads/vaskelo_4.10_amd64.deb",
                  HttpRoute(QByteArray(400000, 'v')).stallingAfter(1000));
    TForm1 f(home_.path());
    BoxAnswers boxes({QMessageBox::Yes});
    start(f, QStringLiteral("/newer"), false);
    menu(f);
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return dialog(f) && dialog(f)->LblStatus->text().contains(QStringLiteral("MB")); },
        10000));
    dialog(f)->reject(); // what Escape does
    Tfrm_updatedlg* d = dialog(f);
    // After the cancel, the dialog stays open to show the message.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->LblStatus->text(), QStringLiteral("Fehler: Download abgebrochen."));
    EXPECT_TRUE(d->wasCancelled());
    EXPECT_TRUE(testsupport::strayFiles(GetDownloadsFolder(), {}).isEmpty());
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(MainUpdate, escapeEndsTheCheckWithoutAWord) {
    // The answer is held back, so the check is still waiting when Escape arrives.
    server_.route("/late", HttpRoute("<p>Vers: 4.10<br>").late(30000));
    TForm1 f(home_.path());
    BoxAnswers boxes({});
    start(f, QStringLiteral("/late"), false);
    menu(f);
    ASSERT_TRUE(testsupport::runUntil([&] { return server_.requests() == 1; }, 5000));
    // The notice asks for Escape; the key goes wherever the focus is.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the native window when there is one, and otherwise to the widget itself.
    QApplication::sendEvent(f.windowHandle() ? static_cast<QObject*>(f.windowHandle())
                                             : static_cast<QObject*>(&f),
                            &escape);
    testsupport::runUntil([] { return false; }, 300);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(currentMessageBox(), nullptr);
    // A new check can start at once.
    server_.route("/late", HttpRoute("<p>Vers: " + programVersion().toUtf8() + "<br>"));
    menu(f);
    ASSERT_TRUE(testsupport::runUntil([&] { return !boxes.texts.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("diese Version ist aktuell"));
}

} // namespace
