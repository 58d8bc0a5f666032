// The recording tab: a missing encoder falls back to WAV, modes WAV cannot hold fall back to
// stereo with a hint, and what save() writes is what load() shows again.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "recording/u_RecordingTab.h"
#include "support/GuiApp.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecordingTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        saved_ = AppPath;
        // A program folder without any encoder program.
        AppPath = dir_.path() + QLatin1Char('/');
        QDir().mkpath(dir_.path() + QStringLiteral("/bin"));
        // No sound server: the lists of devices stay empty.
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    }
    void TearDown() override {
        AppPath = saved_;
        qunsetenv("PULSE_SERVER");
    }
    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(RecordingTabTest, MissingEncoderFallsBackToWav) {
    RecordingTab tab;
    QSignalSpy possible(&tab, &RecordingTab::recordingPossible);
    tab.load();
    QComboBox* enc = tab.encoderList();
    ASSERT_EQ(enc->count(), 4);
    EXPECT_TRUE(enc->itemText(1).startsWith(tx(Tx::EncoderNotFoundPrefix)));
    EXPECT_EQ(enc->itemText(2), tx(Tx::WavEncoderEntry)) << "WAV needs no program";
    enc->setCurrentIndex(1);
    emit enc->activated(1);
    EXPECT_EQ(enc->currentIndex(), 2);
    ASSERT_FALSE(possible.isEmpty());
    EXPECT_TRUE(possible.last().at(0).toBool()) << "WAV can record";
}

TEST_F(RecordingTabTest, DualChannelWithWavFallsBackToStereoWithAHint) {
    RecordingTab tab;
    tab.load();
    tab.encoderList()->setCurrentIndex(2);
    emit tab.encoderList()->activated(2);
    QComboBox* mode = tab.stereoModeList();
    mode->setCurrentIndex(3);
    emit mode->activated(3);
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_EQ(tab.hint()->text(), QStringLiteral("Dual Channel") + tx(Tx::NotSupportedByWave));
    // Mono is fine for WAV and clears the hint.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_TRUE(tab.hint()->text().isEmpty());
}

TEST_F(RecordingTabTest, SavedChoicesComeBack) {
    {
        RecordingTab tab;
        tab.load();
        EXPECT_TRUE(tab.inputList()->count() == 0) << "no server, no loopback source";
        EXPECT_FALSE(tab.levelSlider()->isVisibleTo(&tab)) << "no source, no level to set";
        tab.encoderList()->setCurrentIndex(2);
        tab.stereoModeList()->setCurrentIndex(0);
        tab.levelSlider()->setValue(37);
        tab.save();
    }
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kEncoderIndex, -1), 2);
    RecordingTab again;
    again.load();
    EXPECT_EQ(again.encoderList()->currentIndex(), 2);
    EXPECT_EQ(again.stereoModeList()->currentIndex(), 0);
    EXPECT_EQ(again.levelSlider()->value(), 37);
}

} // namespace
