// The effects window's logic on real tempo streams: the rate slider's range from the stream,
// clamping to the controls, what happens while nothing plays, and the remembered tempo.
#include "audio/AudioFixtures.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/StreamOpen.h"
#include "sound/Effects.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// v starts as NaN, so a read that leaves it untouched compares unequal to every expected number
// below.
float attribute(HSTREAM h, DWORD which) {
    float v = NAN;
    BASS_ChannelGetAttribute(h, which, &v);
    return v;
}

class Effects : public ::testing::Test {
protected:
    // Resets the global tempo, because the tests check it right after setTempo and each must start
    // from zero.
    void SetUp() override { tempo = 0; }
    // Writes a one-second 440 Hz tone at the given rate, named by that rate so two rates in one
    // test do not collide, and wraps its decoding float stream in a tempo stream that frees the
    // source with itself.
    HSTREAM tempoStream(int rate) {
        const QString path = dir_.path() + QStringLiteral("/t%1.wav").arg(rate);
        EXPECT_TRUE(fixtures::makeTone(path, 1.0, 440, rate));
        const QByteArray name = path.toUtf8();
        const HSTREAM src = BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                                  BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        const HSTREAM h = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
        streams_.push_back(h);
        return h;
    }
    // Freeing the tempo stream also frees its source, through BASS_FX_FREESOURCE.
    void TearDown() override {
        for (HSTREAM h : streams_)
            BASS_StreamFree(h);
    }
    testsupport::ScratchHome home_;
    QTemporaryDir dir_;
    std::vector<HSTREAM> streams_;
};

TEST_F(Effects, RateRangeFollowsTheStreamsOwnRate) {
    // The cases show the range as the rate ±13230 Hz with a page step of one hundredth of the
    // rate: 44100 gives 30870..57330, step 441, and the designed range equals the 48000 case.
    EXPECT_EQ(designedRateRange().minimum, 34770);
    EXPECT_EQ(designedRateRange().maximum, 61230);
    EXPECT_EQ(designedRateRange().pageStep, 480);
    struct Case {
        int rate, minimum, maximum, page;
    } cases[] = {{44100, 30870, 57330, 441}, {48000, 34770, 61230, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const HSTREAM h = tempoStream(c.rate);
        // The control reads the current stream through this function each time it needs it.
        EffectsControl e([h] { return h; });
        e.create();
        EXPECT_EQ(e.rateRange().minimum, c.minimum);
        EXPECT_EQ(e.rateRange().maximum, c.maximum);
        EXPECT_EQ(e.rateRange().pageStep, c.page);
        EXPECT_EQ(e.rateValue(), c.rate);
        EXPECT_EQ(e.rateLabel(), QStringLiteral("Samplerate = %1Hz").arg(c.rate));
        // A rate past the maximum is clamped to it, and the clamped value reaches the stream's
        // tempo frequency.
        e.setRate(c.maximum + 5000);
        EXPECT_EQ(e.rateValue(), c.maximum);
        EXPECT_EQ(attribute(h, BASS_ATTRIB_TEMPO_FREQ), float(c.maximum));
        // The third reset button: 44100 Hz whatever the file's own rate.
        e.resetRateTo44100();
        EXPECT_EQ(attribute(h, BASS_ATTRIB_TEMPO_FREQ), 44100.0f);
        EXPECT_EQ(e.nativeRate(), 44100);
    }
}

TEST_F(Effects, TempoAndPitchAreClampedAndTheTempoIsRemembered) {
    const HSTREAM h = tempoStream(44100);
    EffectsControl e([h] { return h; });
    e.create();
    e.setTempo(25);
    EXPECT_EQ(attribute(h, BASS_ATTRIB_TEMPO), 25.0f);
    // The global tempo follows each setTempo.
    EXPECT_EQ(tempo, 25) << "new titles start with it";
    EXPECT_EQ(e.tempoLabel(), QStringLiteral("Tempo = 25%"));
    // Closing writes the tempo into the settings.
    e.close();
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, 0), 25);
    // Tempo is clamped to ±100 and pitch to ±30.
    e.setTempo(250);
    EXPECT_EQ(e.tempoValue(), 100);
    e.setTempo(-250);
    EXPECT_EQ(e.tempoValue(), -100);
    e.setPitch(31);
    EXPECT_EQ(e.pitchValue(), 30);
    EXPECT_EQ(attribute(h, BASS_ATTRIB_TEMPO_PITCH), 30.0f);
    EXPECT_EQ(e.pitchLabel(), QStringLiteral("Pitch Scaling = 30 semitones"));
    e.setPitch(-99);
    EXPECT_EQ(e.pitchValue(), -30);

    // Opening again reads the remembered tempo.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, -40);
    // create reads the stored tempo and applies it to the stream at once.
    EffectsControl again([h] { return h; });
    again.create();
    EXPECT_EQ(again.tempoValue(), -40);
    EXPECT_EQ(attribute(h, BASS_ATTRIB_TEMPO), -40.0f);
}

TEST_F(Effects, WhileNothingPlaysOnlyTheTempoMoves) {
    // Stream 0 stands for nothing playing.
    EffectsControl e([] { return HSTREAM(0); });
    e.create();
    EXPECT_EQ(e.rateRange().minimum, 34770) << "the designed range stays";
    e.setPitch(5);
    e.setRate(40000);
    // Pitch and rate stay at 0 and 44100, because nothing plays.
    EXPECT_EQ(e.pitchLabel(), QStringLiteral("Pitch Scaling = 0 semitones"));
    EXPECT_EQ(e.rateLabel(), QStringLiteral("Samplerate = 44100Hz"));
    e.setTempo(0);
    e.setTempo(12);
    EXPECT_EQ(e.tempoLabel(), QStringLiteral("Tempo = 12%"));
    EXPECT_EQ(tempo, 12);
}

// Position and length are divided by the ratio and then truncated: 61 / 2.0 gives 30.5, shown as
// 00:30, and 7201 / 2.0 gives 3600.5, shown as 60:00 with no hours part. A ratio of 0 gives an
// empty caption.
TEST(EffectsCaptions, PositionIsScaledByTheRateRatio) {
    EXPECT_EQ(positionCaption(1.0f, 0, 0), QStringLiteral("Playing position: 00:00 / 00:00"));
    EXPECT_EQ(positionCaption(0.5f, 90, 200), QStringLiteral("Playing position: 03:00 / 06:40"));
    EXPECT_EQ(positionCaption(2.0f, 61, 7201), QStringLiteral("Playing position: 00:30 / 60:00"));
    EXPECT_TRUE(positionCaption(0.0f, 10, 100).isEmpty());
}

} // namespace
