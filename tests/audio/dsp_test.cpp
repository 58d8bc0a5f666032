// Equalizer, FFT, levels, tempo and position syncs on decoding channels.
#include "AudioFixtures.h"
#include "audio/Dsp.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The suite builds two files once in a temporary directory, a 1000 Hz tone and a one-second
// source, and every test reopens them by path.
class Dsp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        tone_ = dir_->path() + QStringLiteral("/tone.wav");
        chirp_ = dir_->path() + QStringLiteral("/chirp.wav");
        fixtures::makeTone(tone_, 2.0, 1000, 44100, 2);
        fixtures::makeSource(chirp_, 1.0);
    }
    static void TearDownTestSuite() { delete dir_; }
    static DWORD open(const QString& path) {
        const QByteArray name = path.toUtf8();
        return BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                     BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    }
    // RMS from sample index `from` to the end. Callers pass 44100, which skips the first half
    // second of interleaved stereo while the filter settles. `from` must be below v.size().
    static double rms(const std::vector<float>& v, size_t from) {
        double sum = 0;
        for (size_t i = from; i < v.size(); ++i)
            sum += double(v[i]) * v[i];
        return std::sqrt(sum / double(v.size() - from));
    }
    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString tone_, chirp_;
};

TEST_F(Dsp, EqualizerBandRaisesItsCentreByItsGain) {
    const DWORD plain = open(tone_);
    const double before = rms(fixtures::readAll(plain), 44100);
    BASS_StreamFree(plain);

    // Only band 5 gets a gain, and its centre is 1000 Hz, the tone's frequency. The level change
    // therefore measures that one band.
    const float centres[] = {60, 170, 310, 600, 800, 1000, 2000, 3000, 6000, 13000, 16000};
    for (const float gain : {6.0f, -8.0f}) {
        SCOPED_TRACE(gain);
        const DWORD h = open(tone_);
        const HFX fx = BASS_ChannelSetFX(h, BASS_FX_BFX_PEAKEQ, 0);
        ASSERT_NE(fx, 0u);
        BASS_BFX_PEAKEQ p{0, 2.5f, 0.0f, 60.0f, 0.0f, BASS_BFX_CHANALL};
        for (int band = 0; band < 11; ++band) {
            p.lBand = band;
            p.fCenter = centres[band];
            p.fGain = band == 5 ? gain : 0.0f;
            ASSERT_TRUE(BASS_FXSetParameters(fx, &p));
        }
        // Asks for band 5 alone and checks that its stored centre and gain come back unchanged.
        BASS_BFX_PEAKEQ back{5, 0, 0, 0, 0, 0};
        ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
        EXPECT_EQ(back.fCenter, 1000.0f);
        EXPECT_EQ(back.fGain, gain);
        const double after = rms(fixtures::readAll(h), 44100);
        // For a 6 dB gain, after/before is about 1.995, and 20·log10 of that is about 6.0, which
        // must be within 0.5.
        EXPECT_NEAR(20 * std::log10(after / before), gain, 0.5);
        EXPECT_TRUE(BASS_ChannelRemoveFX(h, fx));
        // Once removed, the effect handle no longer accepts parameters.
        EXPECT_FALSE(BASS_FXSetParameters(fx, &p));
        BASS_StreamFree(h);
    }
}

TEST_F(Dsp, FftOfA1kHzSinePeaksInItsBinAndLevelsFollowTheAmplitude) {
    const DWORD h = open(tone_);
    // All 2049 entries start at -1. BASS_DATA_FFT2048 writes 1024 magnitudes, so entry 1024 must
    // keep its sentinel.
    std::vector<float> fft(2049, -1.0f);
    ASSERT_NE(BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT2048), DWORD(-1));
    const auto peak = std::max_element(fft.begin(), fft.begin() + 1024) - fft.begin();
    // 1000 Hz * 2048 / 44100 = 46.4
    EXPECT_TRUE(peak == 46 || peak == 47) << peak;
    EXPECT_GT(fft[size_t(peak)], 0.03f);
    EXPECT_EQ(fft[1024], -1.0f) << "1024 magnitudes, no more";
    // The low 16 bits hold the left level and the high 16 bits the right. Both are compared with
    // the peak of the rest of the data scaled by 32768, within 1 percent.
    const DWORD level = BASS_ChannelGetLevel(h);
    const std::vector<float> rest = fixtures::readAll(h);
    const double peak16 = *std::max_element(rest.begin(), rest.end()) * 32768.0;
    EXPECT_NEAR(double(level & 0xffff), peak16, peak16 * 0.01);
    EXPECT_NEAR(double(level >> 16), peak16, peak16 * 0.01);
    BASS_StreamFree(h);
}

TEST_F(Dsp, TempoPlus50PercentShortensByAThird) {
    const DWORD src = open(tone_);
    const DWORD t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
    ASSERT_NE(t, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 50));
    float v = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(t, BASS_ATTRIB_TEMPO, &v));
    EXPECT_EQ(v, 50.0f);
    // The tempo stream reports its length in source bytes: 2 s × 44100 × 8 = 705600, not the
    // shortened output.
    EXPECT_EQ(BASS_ChannelGetLength(t, BASS_POS_BYTE), QWORD(2 * 44100) * 8) << "source bytes";
    const size_t frames = fixtures::readAll(t).size() / 2;
    // At +50 percent, 88200 frames become 58800, with a tolerance of 2 percent of 88200 (1764
    // frames).
    EXPECT_NEAR(double(frames), 2 * 44100 / 1.5, 2 * 44100 * 0.02);
    EXPECT_EQ(BASS_ChannelGetPosition(t, BASS_POS_BYTE), BASS_ChannelGetLength(t, BASS_POS_BYTE));
    BASS_StreamFree(t);
    // BASS_FX_FREESOURCE ties the source to the tempo stream, so freeing t leaves src an invalid
    // handle.
    EXPECT_EQ(BASS_ChannelGetLength(src, BASS_POS_BYTE), QWORD(-1)) << "the source went with it";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(Dsp, TempoNeedsADecodingSourceAndTakesPitchAndRate) {
    const DWORD src = open(tone_);
    const DWORD t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
    // The source was created as a decoding channel, so it cannot be played directly.
    EXPECT_FALSE(BASS_ChannelPlay(src, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_FREQ, 22050));
    // 22050 / 44100 = 0.5.
    EXPECT_FLOAT_EQ(BASS_FX_TempoGetRateRatio(t), 0.5f);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, 12));
    // Half the rate doubles the playing time; the pitch shift keeps the length.
    const size_t frames = fixtures::readAll(t).size() / 2;
    // 2 s at half rate plays 4 s, which is 176400 frames ± 3528.
    EXPECT_NEAR(double(frames), 4 * 44100, 4 * 44100 * 0.02);
    BASS_StreamFree(t);
}

// Sync callback: counts calls through the user pointer and jumps back to position 0. As a mixtime
// sync it runs within decoding, so the next samples come from the start.
void loopToStart(HSYNC, DWORD channel, DWORD, void* user) {
    *static_cast<int*>(user) += 1;
    BASS_ChannelSetPosition(channel, 0, BASS_POS_BYTE);
}

TEST_F(Dsp, MixTimePositionSyncCanLoopTheChannel) {
    const DWORD h = open(chirp_);
    const DWORD full = open(chirp_);
    const std::vector<float> all = fixtures::readAll(full);
    int calls = 0;
    // Byte 80000 is frame 10000 at 8 bytes per stereo float frame.
    ASSERT_NE(
        BASS_ChannelSetSync(h, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 10000 * 8, loopToStart, &calls),
        0u);
    // 25000 frames are read as 10000 + 10000 + 5000, so the sync fires twice and sample i equals
    // all[i % 20000].
    std::vector<float> got(25000 * 2);
    ASSERT_EQ(BASS_ChannelGetData(h, got.data(), DWORD(got.size() * 4)), DWORD(got.size() * 4));
    EXPECT_EQ(calls, 2);
    for (size_t i = 0; i < 25000 * 2; ++i)
        ASSERT_EQ(got[i], all[i % 20000]) << i;
    BASS_StreamFree(h);
    BASS_StreamFree(full);
}

} // namespace

// All bands on both channels run as one cascade; bands tied to one channel run one by one.
// Both must give the same samples to float precision, block after block (the state carries
// over; the cascade keeps double precision between its bands).
TEST(PeakEqCascade, EqualsBandByBandPasses) {
    // `both` holds 11 bands that act on all channels. `perChannel` holds 22 bands in slots 0 to
    // 21, one per channel per centre.
    audio::PeakEq both, perChannel;
    const float centres[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 20000};
    const float gains[] = {6, -4, 0, 3, -10, 10, 0, -2, 5, 8, 1};
    int slot = 0;
    for (int band = 0; band < 11; ++band) {
        both.setBand({band, 2.5f, 0.0f, centres[band], gains[band], BASS_BFX_CHANALL});
        for (int channel = 0; channel < 2; ++channel)
            perChannel.setBand({slot++, 2.5f, 0.0f, centres[band], gains[band], channel});
    }
    uint32_t seed = 3;
    std::vector<float> a(2 * 1000), b;
    for (int block = 0; block < 5; ++block) {
        // The 32-bit LCG state, reinterpreted as a signed int and divided by 2^31, gives values in
        // [-1, 1).
        for (float& v : a)
            v = float(int32_t(seed = seed * 1664525u + 1013904223u)) / 2147483648.0f;
        // b copies a before either filter runs, so both start from identical input. The filter
        // state still carries over between blocks.
        b = a;
        both.process(a.data(), 1000, 2, 44100);
        perChannel.process(b.data(), 1000, 2, 44100);
        // The tolerance is absolute 1e-5 for samples up to magnitude 1, and relative for louder
        // samples.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-5 * std::max(1.0f, std::fabs(b[i])))
                << "block " << block << " sample " << i;
    }
}
