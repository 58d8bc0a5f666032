// Recording from the main window into a private sound server: the record button starts it,
// the status bar shows the encoder, "Rec" and the elapsed time, Stop ends it with the file in
// the recording folder, and Stop while nothing records changes nothing. While recording, the
// level gauges and the spectrum follow what is recorded and the playlist is locked.
#include "app/u_main.h"
#include "audio/AudioFixtures.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "sound/u_SpectrumView.h"
#include "support/GuiApp.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace SettingsKeys;

TEST(MainRecording, RecordButtonStatusBarAndStop) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    testsupport::PrivatePulse pulse;
    if (!pulse.ok())
        GTEST_SKIP() << "a private PulseAudio daemon could not be started";
    const QString folder = home.path() + QStringLiteral("rec");
    setIniInt(kSettings, kEncoderIndex, 2); // WAV, written by the program itself
    setIniInt(kSettings, kStereoModeIndex, 1);

    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    // Read again at each start of a recording.
    setIniString(kDirectories, kRecordDirectory, folder + QLatin1Char('/'));
    auto* record = f.findChild<QToolButton*>(QStringLiteral("btn_Aufnahme"));
    auto* stop = f.findChild<QToolButton*>(QStringLiteral("spdbtn_stop"));
    ASSERT_TRUE(record && stop);

    const QString before = f.statusPanel(3)->text();
    stop->click();
    EXPECT_EQ(f.statusPanel(3)->text(), before) << "Stop with nothing recording";
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).isEmpty());

    const QString bitrate = f.statusPanel(2)->text();
    record->click();
    EXPECT_EQ(f.statusPanel(3)->text(), QStringLiteral("  Rec "));
    EXPECT_EQ(f.statusPanel(2)->text(), QStringLiteral("PCM-WAV"));
    QTest::qWait(1300);
    EXPECT_EQ(f.statusPanel(0)->text(), QStringLiteral("00:01"));
    stop->click();
    EXPECT_TRUE(f.statusPanel(3)->text().isEmpty());
    EXPECT_EQ(f.statusPanel(2)->text(), bitrate);
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + files.first()).size(), 44);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(" record.wav")));
}

TEST(MainRecording, GaugesFollowTheRecordingAndRestAtZeroOtherwise) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    testsupport::PrivatePulse pulse;
    if (!pulse.ok())
        GTEST_SKIP() << "a private PulseAudio daemon could not be started";
    if (!testsupport::haveProgram(QStringLiteral("paplay")))
        GTEST_SKIP() << "paplay is not installed";
    setIniInt(kSettings, kEncoderIndex, 2);
    setIniInt(kSettings, kStereoModeIndex, 1);
    setIniInt(kSettings, kLevelGauges, 1);
    setIniInt(kSettings, kShowSpectrum, 1);
    setIniString(kDirectories, kRecordDirectory, home.path() + QStringLiteral("rec"));
    // Another program plays into the sound server; the window's own player is idle.
    const QString tone = home.path() + QStringLiteral("tone.wav");
    ASSERT_TRUE(testsupport::makeTone(tone, 60, 1000, 44100, 2));
    fixtures::Background player(QStringLiteral("paplay"), {tone}, QStringLiteral("/dev/null"));
    ASSERT_TRUE(player.started());

    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    auto* left = f.findChild<QProgressBar*>(QStringLiteral("L_Kanal"));
    auto* right = f.findChild<QProgressBar*>(QStringLiteral("R_kanal"));
    auto* list = f.findChild<QWidget*>(QStringLiteral("ListView"));
    ASSERT_TRUE(left && right && list && left->isVisible());
    QTest::qWait(300);
    EXPECT_EQ(left->value(), 0) << "nothing plays in the program and nothing records";
    EXPECT_EQ(right->value(), 0);

    f.findChild<QToolButton*>(QStringLiteral("btn_Aufnahme"))->click();
    ASSERT_EQ(f.statusPanel(3)->text(), QStringLiteral("  Rec "));
    EXPECT_FALSE(list->isEnabled());
    int highest = 0;
    for (int i = 0; i < 40; ++i) { // the tone reaches the capture within a moment
        QTest::qWait(50);
        highest = std::max(highest, std::min(left->value(), right->value()));
    }
    EXPECT_GT(highest, 2000) << "the gauges show the recorded tone";
    auto* view = f.findChild<SpectrumView*>();
    ASSERT_TRUE(view && view->spectrum());
    const auto& bars = view->spectrum()->FFTPeacks();
    EXPECT_GT(*std::max_element(bars.begin(), bars.end()), 20) << "the spectrum shows it too";

    f.findChild<QToolButton*>(QStringLiteral("spdbtn_stop"))->click();
    EXPECT_TRUE(f.statusPanel(3)->text().isEmpty());
    EXPECT_TRUE(list->isEnabled());
    QTest::qWait(200);
    EXPECT_EQ(left->value(), 0);
    EXPECT_EQ(right->value(), 0);
}

} // namespace
