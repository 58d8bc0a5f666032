// Audio CDs in the main window, on disc images given as drives: the drive entries at the top
// of the "Datei" menu with their labels, the track list that shows "Track01 - Track01" and then
// the titles a slow local CDDB server sends, a rip of the ticked tracks from the menu with the
// window live, and a disc taken out of the listed drive or put into another one.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "cd/CdFixtures.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Answers message boxes, questions with Yes.
class Answerer : public testsupport::MessageAnswerer {
public:
    Answerer() : MessageAnswerer(Answer::YesToQuestions) {}
};

const QByteArray kEntry =
    cdtest::xmcd("DTITLE=Some Band / Some Album\nDYEAR=2004\nDGENRE=Folk\n"
                 "TTITLE0=Hey! What?\nTTITLE1=Long title, \nTTITLE1=second half\n"
                 "TTITLE2=Closing\n");

TEST(MainCd, DrivesTrackListTitlesRipAndDiscChanges) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    ASSERT_TRUE(home.ok());
    const cdtest::CdImage disc = cdtest::threeTracks(home.path());
    const QString second = home.path() + "second/";
    QDir().mkpath(second);
    qputenv("VASKELO_CD_DEVICES", (disc.cue + ":" + second + "late.cue").toLocal8Bit());
    cdtest::LocalServer cddb(
        cdtest::LocalServer::Http,
        [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); }, 400);
    setupDirectories(home.path());
    using namespace SettingsKeys;
    setIniInt(kSettings, kMusicBrainzEnabled, 0);
    setIniString(kSettings, kCddbServer, "127.0.0.1");
    setIniInt(kSettings, kCddbPort, cddb.port());
    setIniInt(kSettings, kPlayAfterFileSelect, 0);

    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    Answerer answers;

    auto* datei = f.findChild<QMenu*>("Wiedergabe1");
    ASSERT_TRUE(datei);
    QAction* first = datei->actions().value(0);
    QAction* other = datei->actions().value(1);
    ASSERT_TRUE(first && other);
    EXPECT_EQ(first->objectName(), "audiocd1");
    EXPECT_EQ(other->objectName(), "audiocd2");
    EXPECT_TRUE(first->text().startsWith(disc.cue + ": "));
    // The label becomes the album once the server has answered.
    EXPECT_TRUE(testsupport::runUntil(
        [&] { return first->text().endsWith(": Some Band  Some Album"); }, 8000))
        << first->text().toStdString();
    EXPECT_EQ(other->text(), second + "late.cue: Image late.cue v");

    first->trigger();
    PlaylistModel* list = f.playlist();
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(AudioCD);
    EXPECT_EQ(list->row(0).name, "Track01 - Hey What");
    EXPECT_EQ(list->row(1).name, "Track02 - Long title, second half");
    EXPECT_EQ(list->row(1).folder, disc.cue + "/");

    // A disc put into the other drive changes its label and leaves this list alone.
    cdtest::makeImage(second, "late", {"audio:1:440"});
    EXPECT_TRUE(testsupport::runUntil([&] { return other->text().endsWith(": Audio-CD"); }, 8000))
        << other->text().toStdString();
    EXPECT_EQ(list->count(), 3);

    // Rip tracks 1 and 3 to WAV from the menu; the window keeps running meanwhile.
    ConvertDirectory = home.path() + "conv/";
    list->setChecked(0, true);
    list->setChecked(2, true);
    auto* cdMenu = f.findChild<QMenu*>("AudioCD_konvertieren");
    ASSERT_TRUE(cdMenu);
    const int ticksBefore = answers.ticks;
    cdMenu->actions().value(0)->trigger(); // "-> wav"
    EXPECT_TRUE(testsupport::runUntil([&] { return answers.texts.size() >= 2; }, 30000));
    ASSERT_GE(answers.texts.size(), 2)
        << answers.texts.join(" / ").toStdString()
        << " files: " << testsupport::fileTree(ConvertDirectory).join(", ").toStdString()
        << " panel: " << f.statusPanel(2)->text().toStdString();
    EXPECT_EQ(answers.texts[answers.texts.size() - 2], "konvertieren jetzt starten?");
    EXPECT_EQ(answers.texts.last(), tx(Tx::ProcessDone));
    // The question and the final message were both answered by the window's own timer, so its
    // event loop ran on both sides of the rip; how often it ticked depends on the machine.
    EXPECT_GE(answers.ticks - ticksBefore, 2);
    const QString album = ConvertDirectory + "Some Band  Some Album/";
    EXPECT_EQ(testsupport::readFile(album + "01 - Hey What.wav").mid(44),
              testsupport::readFile(disc.raw(1)));
    EXPECT_EQ(testsupport::readFile(album + "03 - Closing.wav").mid(44),
              testsupport::readFile(disc.raw(3)));
    EXPECT_FALSE(QFile::exists(album + "02 - Long title, second half.wav"));
    // At the end the tray opens and the list is emptied.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(AudioCD);

    // Listed again, then the disc leaves the drive: its rows go.
    first->trigger();
    ASSERT_EQ(list->count(), 3);
    ASSERT_TRUE(QFile::rename(disc.cue, disc.cue + ".away"));
    EXPECT_TRUE(testsupport::runUntil([&] { return list->count() == 0; }, 8000));
    EXPECT_FALSE(AudioCD);
    qunsetenv("VASKELO_CD_DEVICES");
}

// CD tracks play like any title: start, pause and resume, seek, and the advance to the next
// track, on the "No sound" output that runs in real time.
TEST(MainCd, TracksPlayPauseSeekAndAdvance) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    ASSERT_TRUE(home.ok());
    const cdtest::CdImage disc = cdtest::makeImage(
        home.path(), "short", {"audio:2.2:440", "audio:0.6:660", "audio:0.6:880"});
    qputenv("VASKELO_CD_DEVICES", disc.cue.toLocal8Bit());
    setupDirectories(home.path());
    using namespace SettingsKeys;
    setIniInt(kSettings, kMusicBrainzEnabled, 0);
    setIniInt(kSettings, kCddbEnabled, 0);
    setIniInt(kSettings, "outputdevice", 0);
    SaveEinstellungen();

    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    Answerer answers;
    f.findChild<QAction*>("audiocd1")->trigger();
    ASSERT_EQ(f.playlist()->count(), 3);
    QList<int> order;
    QList<int> lengths;
    QObject::connect(f.player(), &PlayControl::titleStarted,
                     [&](int row, const QString&, int length) {
                         order << row;
                         lengths << length;
                     });
    f.playlist()->setSelected(0);
    ASSERT_TRUE(f.player()->f_PlayTitel());
    EXPECT_TRUE(f.player()->isPlaying());
    EXPECT_EQ(lengths.value(0), 2);
    f.player()->pause();
    EXPECT_TRUE(f.player()->isPaused());
    f.player()->pause();
    EXPECT_TRUE(f.player()->isPlaying());
    f.player()->seekTo(1);
    EXPECT_GE(f.player()->positionSeconds(), 1);
    EXPECT_TRUE(testsupport::runUntil([&] { return order.size() >= 2; }, 8000)) << order.size();
    EXPECT_EQ(order.mid(0, 2), (QList<int>{0, 1}));
    f.player()->stop();
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(" / ").toStdString();
    qunsetenv("VASKELO_CD_DEVICES");
}

} // namespace
