// The cut editor window offscreen on the "No sound" device: a generated title is scanned and
// drawn, a cut is set with the markers, saved, picked from the strip and played for three
// passes, after which it rests at its start; the popup runs the cut operations with progress
// and Cancel; the sort button renumbers and the strip follows; Escape asks before closing.
#include "audio/bass.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "cutmodule/u_schneidmodul.h"
#include "cutmodule/u_sortCuts.h"
#include "playlist/PositionStore.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a scratch home, a fresh set of tables and a 4 s tone whose name holds double
// quotes; the GUI application and BASS on device 0, the "No sound" device, start once for the
// whole suite.
struct CutWindowTest : ::testing::Test {
    testsupport::ScratchHome home;
    PositionStore positions;
    QStringList told;
    QString file;

    static void SetUpTestSuite() {
        testsupport::guiApp();
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    }
    static void TearDownTestSuite() { BASS_Free(); }
    void SetUp() override {
        ASSERT_TRUE(positions.createVaskeloTables());
        file = home.path() + QStringLiteral("take \"one\".wav");
        ASSERT_TRUE(testsupport::makeTone(file, 4, 440));
    }
    // Builds the window with 800 waveform columns; ask always says yes and tell collects messages
    // in told, so no message box waits for a user.
    std::unique_ptr<Tfrm_schneidmodul> window(const QString& path) {
        auto w = std::make_unique<Tfrm_schneidmodul>(positions.db(), path, nullptr, 800);
        w->ask = [](const QString&) { return true; };
        w->tell = [this](const QString& t) { told << t; };
        return w;
    }
    // Finds a child by object name; a missing one is reported under its name and null is still
    // returned.
    template <typename T> static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

} // namespace

TEST_F(CutWindowTest, SetSaveSelectAndPlayACutForThreePasses) {
    auto w = window(file);
    ASSERT_TRUE(w->openError().isEmpty());
    w->show();
    CutEditor& ed = w->editor();
    // The waveform is scanned in the background; the test waits up to 10 s for it to finish.
    ASSERT_TRUE(testsupport::runUntil([&] { return ed.scanner()->finished(); }, 10000));
    const WaveGeometry g = ed.geometry();
    EXPECT_EQ(g.columns, 800);
    QWidget* pb = child<QWidget>(*w, "PB");
    QWidget* strip = child<QWidget>(*w, "pb_cuts");
    // The scanned picture is drawn in the waveform colour.
    const QImage shot = pb->grab(QRect(300, 0, 1, pb->height())).toImage();
    bool wave = false;
    for (int y = 0; y < shot.height(); ++y)
        wave |= shot.pixelColor(0, y) == QColor(102, 205, 170);
    EXPECT_TRUE(wave);

    // 800 columns over 4 s make 5 ms per column, so column 200 is 1.0 s and column 300 is 1.5 s.
    const int x1 = 200, x2 = 300; // 1.0 s and 1.5 s
    // The click puts the play position at x1; checking "new cut" then enables the start marker
    // button.
    QTest::mouseClick(pb, Qt::LeftButton, {}, QPoint(x1, 20));
    child<QCheckBox>(*w, "btn_neuerSchnitt")->click();
    auto* start = child<QToolButton>(*w, "btn_selstart");
    ASSERT_TRUE(start->isEnabled());
    start->click();
    // The fine-adjust buttons show once the start marker is set.
    EXPECT_TRUE(child<QPushButton>(*w, "btn_feinLeft")->isVisible());
    QTest::mouseClick(pb, Qt::LeftButton, {}, QPoint(x2, 20));
    child<QToolButton>(*w, "btn_selstop")->click();
    EXPECT_FALSE(child<QLabel>(*w, "lbl_zeitvon")->text().isEmpty() &&
                 child<QLabel>(*w, "lbl_zeitBis")->text().isEmpty());
    child<QPushButton>(*w, "btn_schnittSpeichern")->click();
    // An empty told means saving raised no message.
    ASSERT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    const auto cuts = ed.store().cuts(file);
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].nr, 1);
    // Stored offsets are the clicked column times bytesPerColumn; at 176400 bytes per second that
    // is 882 per column, so 200 gives 176400.
    EXPECT_EQ(cuts[0].start, x1 * g.bytesPerColumn);
    EXPECT_EQ(cuts[0].stop, x2 * g.bytesPerColumn);
    // Saving unchecks "new cut".
    EXPECT_FALSE(child<QCheckBox>(*w, "btn_neuerSchnitt")->isChecked());

    // Pick it from the strip and play three passes.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint((x1 + x2) / 2, 10));
    EXPECT_EQ(child<QPushButton>(*w, "btn_cutnr")->text(), QStringLiteral("1"));
    EXPECT_TRUE(ed.selectedPlay);
    child<QLineEdit>(*w, "ed_loopcount")->setText(QStringLiteral("3"));
    child<QPushButton>(*w, "btn_playSchnittBereich")->click();
    // The 0.5 s cut played three times takes about 1.5 s; the test waits until playing starts and
    // then until the editor pauses after the last pass.
    ASSERT_TRUE(testsupport::runUntil([&] { return ed.isPlaying(); }, 2000));
    ASSERT_TRUE(testsupport::runUntil([&] { return ed.isPaused(); }, 8000));
    EXPECT_EQ(ed.loopcount, 3);
    const int64_t at = int64_t(BASS_ChannelGetPosition(ed.channel(), BASS_POS_BYTE));
    EXPECT_GE(at, cuts[0].start);
    // 44100 * 4 / 20 is 8820 bytes, 50 ms at this format.
    EXPECT_LT(at - cuts[0].start, 44100 * 4 / 20) << "more than 50 ms past the cut's start";
    EXPECT_NE(child<QLabel>(*w, "pnl_time")->text(), QStringLiteral("00:00:00,000"));
}

TEST_F(CutWindowTest, PopupRunsTheOperationsWithProgressAndCancel) {
    const QString out = home.path() + QStringLiteral("records/");
    // Output goes to the record directory from the settings; AppPath and prgffmpeg point the
    // window at the ffmpeg in the build directory.
    setIniString(SettingsKeys::kDirectories, SettingsKeys::kRecordDirectory, out);
    AppPath = testsupport::buildDir() + QStringLiteral("/");
    prgffmpeg = AppPath + QStringLiteral("ffmpeg/ffmpeg");
    auto w = window(file);
    w->show();
    QMenu* popup = w->popupMenu();
    // A context menu event opens the popup, which sets each action's state on every opening; with
    // no cuts stored the three operations stay disabled.
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.get(), &none);
    const char* operations[] = {"SchnittealseinzelneDateienspeichern1",
                                "SchnitteausDateientfernen1", "Schnitteverbinden1"};
    for (const char* name : operations)
        EXPECT_FALSE(w->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    // Stream copy is offered for MP3 titles only.
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("SchnitteOhneNeukodierung1"))->isEnabled());
    popup->hide();
    const int64_t second = 44100 * 4;
    // One cut from 1 s to 2 s is written straight to the store, so the next opening enables the
    // operations.
    ASSERT_TRUE(w->editor().store().writeCutlist(file, 1, second, 2 * second));
    QApplication::sendEvent(w.get(), &none);
    for (const char* name : operations)
        EXPECT_TRUE(w->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    popup->hide();

    // The progress window is up while ffmpeg runs; the result is reported when it ends.
    bool sawProgress = false;
    // watch is called with the job before the work finishes; a zero-delay timer then runs inside
    // the event loop that waits for ffmpeg, where the progress window can be seen.
    w->watch = [&](CutJob&) {
        QTimer::singleShot(0, [&] { sawProgress = w->findChild<QProgressDialog*>() != nullptr; });
    };
    w->findChild<QAction*>(QStringLiteral("SchnitteausDateientfernen1"))->trigger();
    // trigger returns only after the job has ended, so its result message is already in told.
    ASSERT_EQ(told.size(), 1);
    // The output is named after the title with "-cut.wav" and written to the record directory.
    EXPECT_EQ(told[0], txLines(Tx::CutFileDone).arg(out, QStringLiteral("take \"one\"-cut.wav")));
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("take \"one\"-cut.wav")));

    // Cancel on the progress window before ffmpeg gets far: nothing is kept.
    w->watch = [&](CutJob&) {
        // Clicks the progress window's push button, its Cancel, once the job's loop runs.
        QTimer::singleShot(0, [&] {
            if (auto* p = w->findChild<QProgressDialog*>())
                p->findChild<QPushButton*>()->click();
        });
    };
    w->findChild<QAction*>(QStringLiteral("Schnitteverbinden1"))->trigger();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1], tx(Tx::CutCanceled));
    // After Cancel neither the merged file nor the Temp folder is left, and the stored cut is
    // untouched.
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("take \"one\"-merged.wav")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("Temp")));
    EXPECT_EQ(w->editor().store().cutCount(file), 1);
}

// The stream-copy choice is offered for MP3 titles and read back from the settings file by
// the next window.
TEST_F(CutWindowTest, StreamCopyChoiceIsRemembered) {
    const QString mp3 = home.path() + QStringLiteral("song.mp3");
    ASSERT_TRUE(testsupport::makeTone(mp3, 2, 440));
    {
        auto w = window(mp3);
        w->show();
        QAction* copy = w->findChild<QAction*>(QStringLiteral("SchnitteOhneNeukodierung1"));
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w.get(), &e);
        w->popupMenu()->hide();
        ASSERT_TRUE(copy->isEnabled());
        EXPECT_FALSE(copy->isChecked());
        // Toggling the action writes 1 to the settings file; the window is destroyed at the end of
        // the block.
        copy->trigger();
    }
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kCutStreamCopy, 0), 1);
    // A new window shows the choice as checked without its menu having been opened.
    auto again = window(mp3);
    EXPECT_TRUE(
        again->findChild<QAction*>(QStringLiteral("SchnitteOhneNeukodierung1"))->isChecked());
}

TEST_F(CutWindowTest, SortButtonRenumbersAndTheStripFollows) {
    auto w = window(file);
    w->show();
    CutStore& store = w->editor().store();
    // Numbers run against time: number 2 starts at 1000 bytes and number 1 at 5000;
    // proc_fillarCuts loads them into the editor's slots.
    ASSERT_TRUE(store.writeCutlist(file, 2, 1000, 2000));
    ASSERT_TRUE(store.writeCutlist(file, 1, 5000, 6000));
    w->editor().proc_fillarCuts();
    // The sort dialog runs modally once the button is clicked, so its clicks are queued first and
    // run from inside the dialog's event loop; a failed ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [&] {
        Tfrm_sortCuts* d = w->sortDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ListView->count(), 2);
        d->btn_sort->click();
        d->btn_OK->click();
    });
    child<QPushButton>(*w, "btn_Schnitteordnen")->click();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    // The editor's slots hold the new numbers: slot 1 is the earlier cut, now number 1.
    EXPECT_EQ(w->editor().cuts().slot(1).nr, 1);
    EXPECT_EQ(w->editor().cuts().slot(1).start, 1000);
    EXPECT_EQ(w->editor().cuts().slot(2).start, 5000);
}

TEST_F(CutWindowTest, EscapeAsksBeforeClosing) {
    auto w = window(file);
    QStringList asked;
    bool answer = false;
    // ask records each question and gives the current answer: Escape is refused and the window
    // stays, then close is allowed.
    w->ask = [&](const QString& q) {
        asked << q;
        return answer;
    };
    w->show();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    answer = true;
    w->close();
    EXPECT_FALSE(w->isVisible());
    // Both Escape and close asked, and the first question is the one about leaving the cut module.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], tx(Tx::LeaveCutModule));
}

TEST_F(CutWindowTest, FilesThatCannotBeOpenedGiveAMessage) {
    const QString text = home.path() + QStringLiteral("notes.mp3");
    ASSERT_TRUE(testsupport::writeFile(text, QByteArray("no sound in here\n").repeated(30)));
    // A text file behind an .mp3 name and a missing file both leave an open error.
    for (const QString& f : {text, home.path() + QStringLiteral("gone.flac")}) {
        auto w = window(f);
        EXPECT_FALSE(w->openError().isEmpty()) << f.toStdString();
    }
    // A zero-length title: no waveform, nothing crashes when it is shown and clicked.
    const QString silent = home.path() + QStringLiteral("zero.wav");
    // A 44-byte WAV header with nothing after it.
    QByteArray header("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0"
                      "\x04\0\x10\0data\0\0\0\0",
                      44);
    ASSERT_TRUE(testsupport::writeFile(silent, header));
    auto w = window(silent);
    // Clicks are only checked when the window opens the title; with bytesPerColumn at 0 neither
    // click may fail.
    if (w->openError().isEmpty()) {
        w->show();
        EXPECT_EQ(w->editor().geometry().bytesPerColumn, 0);
        QTest::mouseClick(child<QWidget>(*w, "PB"), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(child<QWidget>(*w, "pb_cuts"), Qt::LeftButton, {}, QPoint(10, 10));
        // Runs the event loop for 200 ms so work queued by the clicks has run before the window
        // goes.
        testsupport::runUntil([] { return false; }, 200);
    }
}
