// The equalizer window's logic: saving writes the 34-character string (and the own setting for
// preset 5), presets and sliders move the effect, and the on/off box acts at once.
#include "audio/ioroutines.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "sound/EqualizerEditor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QString stored(const QString& key) {
    return iniString(SettingsKeys::kSettings, key, QString());
}

float bandGain(int band) {
    BASS_BFX_PEAKEQ p{band, 0, 0, 0, 0, 0};
    return BASS_FXGetParameters(fxEQ, &p) ? p.fGain : NAN;
}

class EqualizerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        channel_ =
            BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        eq_Channel = channel_;
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1);
    }
    void TearDown() override {
        RemoveEqualizer();
        BASS_StreamFree(channel_);
        eq_Channel = 0;
    }
    testsupport::ScratchHome home_;
    HSTREAM channel_ = 0;
};

TEST_F(EqualizerWindow, SavingRockUntouchedWritesItsString) {
    EqualizerEditor e;
    e.show();
    e.presetChanged(4);
    EXPECT_EQ(e.save(), QStringLiteral("0C,0B,0B,0A,09,08,09,0A,0B,0C,0D,4"));
    EXPECT_EQ(stored(SettingsKeys::kEqualizer),
              QStringLiteral("0C,0B,0B,0A,09,08,09,0A,0B,0C,0D,4"));
    EXPECT_TRUE(stored(SettingsKeys::kEqualizerOwn).isEmpty());
    EXPECT_TRUE(e.savedNoticeVisible());
    // The sliders stand upside down: the top (0) is +10 dB.
    EXPECT_EQ(e.sliderPosition(0), 8);
    EXPECT_EQ(e.spinValue(0), 2);
    EXPECT_EQ(bandGain(0), 2.0f);
}

TEST_F(EqualizerWindow, OwnPresetIsSavedToBothKeysAndReadBack) {
    EqualizerEditor e;
    e.show();
    e.presetChanged(5);
    for (int k = 0; k < kEqBands; ++k)
        EXPECT_EQ(e.spinValue(k), 0) << "an empty own setting is flat";
    e.sliderChanged(0, 0);
    e.spinChanged(10, -7);
    EXPECT_EQ(bandGain(0), 10.0f);
    EXPECT_EQ(bandGain(10), -7.0f);
    const QString s = e.save();
    EXPECT_EQ(s, QStringLiteral("14,0A,0A,0A,0A,0A,0A,0A,0A,0A,03,5"));
    EXPECT_EQ(stored(SettingsKeys::kEqualizer), s);
    EXPECT_EQ(stored(SettingsKeys::kEqualizerOwn), s);

    // Another preset stored, then the own one chosen again: its values come from its own key.
    setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer,
                 QStringLiteral("0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,5"));
    EqualizerEditor again;
    again.show();
    EXPECT_EQ(again.presetIndex(), 5);
    EXPECT_EQ(again.spinValue(0), 10);
    EXPECT_EQ(again.spinValue(10), -7);
}

TEST_F(EqualizerWindow, SwitchingOffRemovesTheEffectAndOnReloadsTheSavedSetting) {
    bool told = true;
    EqualizerEditor e;
    e.onActiveChanged = [&](bool on) { told = on; };
    setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer,
                 QStringLiteral("10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1"));
    e.show();
    EXPECT_TRUE(e.active());
    EXPECT_EQ(bandGain(0), 6.0f);
    e.sliderChanged(0, 20); // unsaved: -10 dB
    EXPECT_EQ(bandGain(0), -10.0f);
    e.activeClicked(false);
    EXPECT_FALSE(told);
    EXPECT_EQ(fxEQ, 0u);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1), 0);
    // A preset chosen while off shows on the sliders but puts no effect on the stream.
    e.presetChanged(2);
    EXPECT_EQ(fxEQ, 0u);
    EXPECT_EQ(e.spinValue(0), 3);
    e.activeClicked(true);
    EXPECT_TRUE(told);
    EXPECT_EQ(bandGain(0), 6.0f) << "the saved string, not the unsaved slider";
}

} // namespace
