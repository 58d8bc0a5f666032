// The shared equalizer routines: the filter chain's response against the peaking-filter
// formula, the stored setting string and its presets, and the on/off switch.
#include "AudioFixtures.h"
#include "audio/ioroutines.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

namespace {

constexpr int kRate = 44100;

// A stereo sine of `hz` at amplitude 0.25, endless, made by a callback stream.
struct Sine {
    double hz;
    int64_t n = 0;
    static DWORD proc(HSTREAM, void* buffer, DWORD length, void* user) {
        auto* s = static_cast<Sine*>(user);
        auto* out = static_cast<float*>(buffer);
        const DWORD frames = length / 8;
        for (DWORD i = 0; i < frames; ++i, ++s->n) {
            const float v =
                float(0.25 * std::sin(2 * std::numbers::pi * s->hz * double(s->n) / kRate));
            out[2 * i] = out[2 * i + 1] = v;
        }
        return frames * 8;
    }
};

std::vector<float> readFrames(DWORD h, int frames) {
    std::vector<float> v(size_t(frames) * 2);
    const DWORD want = DWORD(v.size() * 4);
    EXPECT_EQ(BASS_ChannelGetData(h, v.data(), want), want);
    return v;
}

// Amplitude of the `hz` component of the left channel over a whole number of periods.
double amplitudeAt(const std::vector<float>& v, size_t fromFrame, double hz) {
    const size_t frames = v.size() / 2 - fromFrame;
    double a = 0, b = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / kRate;
        a += v[2 * (fromFrame + i)] * std::sin(w);
        b += v[2 * (fromFrame + i)] * std::cos(w);
    }
    return 2 * std::hypot(a, b) / double(frames);
}

// Gain in dB at `hz` of eleven peaking filters (the audio-EQ cookbook's, bandwidth in
// octaves) at the equalizer's centres, written out here on its own.
double referenceGainDb(const int values[11], double hz) {
    const double centres[] = {60, 170, 310, 600, 800, 1000, 2000, 3000, 6000, 13000, 16000};
    const double bw = 2.5;
    std::complex<double> h = 1.0;
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
    for (int k = 0; k < 11; ++k) {
        const double gainDb = values[k] - 10;
        const double A = std::pow(10.0, gainDb / 40);
        const double w0 = 2 * std::numbers::pi * centres[k] / kRate;
        const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw * w0 / std::sin(w0));
        const double c = std::cos(w0);
        const std::complex<double> num = (1 + alpha * A) - 2 * c * z1 + (1 - alpha * A) * z1 * z1;
        const std::complex<double> den = (1 + alpha / A) - 2 * c * z1 + (1 - alpha / A) * z1 * z1;
        h *= num / den;
    }
    return 20 * std::log10(std::abs(h));
}

class Equalizer : public ::testing::Test {
protected:
    void SetUp() override {
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1);
        setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer, QString());
        setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizerOwn, QString());
        choose_index = 0;
        setnormal();
    }
    void TearDown() override {
        RemoveEqualizer();
        for (DWORD h : streams_)
            BASS_StreamFree(h);
        eq_Channel = 0;
    }
    DWORD sineStream(Sine* s) {
        const DWORD h =
            BASS_StreamCreate(kRate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &Sine::proc, s);
        streams_.push_back(h);
        return h;
    }
    void store(const QString& s) {
        setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer, s);
    }
    testsupport::ScratchHome home_;
    std::vector<DWORD> streams_;
};

TEST_F(Equalizer, ResponseFollowsThePeakingFormulaForEveryPreset) {
    for (int preset = 1; preset <= 4; ++preset) {
        int values[11];
        ASSERT_TRUE(parseEqualizerBands(presetBands(preset), values));
        for (const double hz :
             {60.0, 100.0, 250.0, 700.0, 1000.0, 2500.0, 6000.0, 12000.0, 16000.0}) {
            SCOPED_TRACE(testing::Message() << "preset " << preset << " at " << hz << " Hz");
            Sine s{hz};
            eq_Channel = sineStream(&s);
            store(equalizerString(values, preset));
            Equalizer_Einstellungen_laden(eq_Channel);
            ASSERT_NE(fxEQ, 0u);
            const std::vector<float> out = readFrames(eq_Channel, 2 * kRate);
            const double got = 20 * std::log10(amplitudeAt(out, kRate, hz) / 0.25);
            EXPECT_NEAR(got, referenceGainDb(values, hz), 0.3);
        }
    }
}

TEST_F(Equalizer, FlatPresetIsTransparent) {
    Sine a{440}, b{440};
    const DWORD plain = sineStream(&a);
    eq_Channel = sineStream(&b);
    store(QStringLiteral("0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0"));
    Equalizer_Einstellungen_laden(eq_Channel);
    ASSERT_NE(fxEQ, 0u);
    const std::vector<float> x = readFrames(plain, 8192), y = readFrames(eq_Channel, 8192);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5) << i;
}

// Band gains as the effect holds them, in dB.
std::vector<float> effectGains() {
    std::vector<float> g;
    for (int k = 0; k < 11; ++k) {
        BASS_BFX_PEAKEQ p{k, 0, 0, 0, 0, 0};
        g.push_back(BASS_FXGetParameters(fxEQ, &p) ? p.fGain : NAN);
    }
    return g;
}

TEST_F(Equalizer, StoredStringsLoadOrLeaveTheBandsFlat) {
    const std::vector<float> flat(11, 0.0f);
    struct Case {
        const char* stored;
        const char* own;
        std::vector<float> gains;
        int index; // choose_index afterwards (it starts at 3)
    } cases[] = {
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1", "", {6, 5, 3, 2, 1, -1, -1, 0, 0, 1, 1}, 1},
        {"0C,0B,0B,0A,09,08,09,0A,0B,0C,0D,4", "", {2, 1, 1, 0, -1, -2, -1, 0, 1, 2, 3}, 4},
        {"0a,0b,0c,0d,0e,0f,10,11,12,13,14,2", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2},
        // The own setting: taken from its key; empty or short means flat.
        {"0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,5",
         "00,01,02,03,04,05,06,07,08,09,0A,5",
         {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0},
         5},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,5", "", flat, 5},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,5", "10,0F", flat, 5},
        // Wrong length: flat, and the preset index stays what it was.
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B", "", flat, 3},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1,", "", flat, 3},
        {"", "", flat, 3},
        // Not hexadecimal, out of the band range, or a preset digit that is none.
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0G,1", "", flat, 1},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,+1,1", "", flat, 1},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,15,1", "", flat, 1},
        {"FF,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1", "", flat, 1},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,9", "", flat, 3},
        {"10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,x", "", flat, 3},
    };
    Sine s{1000};
    eq_Channel = sineStream(&s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        choose_index = 3;
        store(QString::fromLatin1(c.stored));
        setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizerOwn,
                     QString::fromLatin1(c.own));
        Equalizer_Einstellungen_laden(eq_Channel);
        EXPECT_EQ(effectGains(), c.gains);
        EXPECT_EQ(choose_index, c.index);
    }
}

TEST_F(Equalizer, SwitchingOffRemovesTheEffectAtOnceAndOnRereadsTheStoredSetting) {
    Sine a{60}, b{60};
    const DWORD plain = sineStream(&a);
    const DWORD h = sineStream(&b);
    store(QStringLiteral("10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1"));
    CallEqualizer(h, false);
    ASSERT_NE(fxEQ, 0u);
    EXPECT_EQ(eq_Channel, h);
    const std::vector<float> boosted = readFrames(h, kRate);
    readFrames(plain, kRate);
    int bass[11];
    ASSERT_TRUE(parseEqualizerBands(presetBands(1), bass));
    EXPECT_NEAR(20 * std::log10(amplitudeAt(boosted, kRate / 2, 60) / 0.25),
                referenceGainDb(bass, 60), 0.3);

    // Off: the very next block is the plain signal again.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0);
    aktualisiereEqualizerSettings(0);
    EXPECT_EQ(fxEQ, 0u);
    const std::vector<float> x = readFrames(plain, 4096), y = readFrames(h, 4096);
    EXPECT_EQ(x, y);
    UpdateEQ(0, 20);
    EXPECT_EQ(fxEQ, 0u) << "no band changes while off";

    // On again: what is stored counts, not what a band was set to meanwhile.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1);
    aktualisiereEqualizerSettings(1);
    EXPECT_EQ(effectGains(), (std::vector<float>{6, 5, 3, 2, 1, -1, -1, 0, 0, 1, 1}));

    // A conversion running: the equalizer does not follow a new stream.
    Sine c{60};
    const DWORD other = sineStream(&c);
    CallEqualizer(other, true);
    EXPECT_EQ(eq_Channel, h);
}

TEST_F(Equalizer, SettingStringRoundTrips) {
    const int values[11] = {0, 1, 9, 10, 11, 15, 16, 19, 20, 10, 10};
    const QString s = equalizerString(values, 5);
    EXPECT_EQ(s, QStringLiteral("00,01,09,0A,0B,0F,10,13,14,0A,0A,5"));
    EXPECT_EQ(s.size(), 34);
    int back[11] = {};
    ASSERT_TRUE(parseEqualizerBands(s, back));
    EXPECT_TRUE(std::equal(values, values + 11, back));
    EXPECT_EQ(presetBands(0), QStringLiteral("0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A"));
    EXPECT_TRUE(presetBands(5).isEmpty());
}

// Band and tempo changes from one thread while another renders: no lock is shared with the
// renderer for them, and nothing breaks (the suite also runs this under ThreadSanitizer).
TEST_F(Equalizer, ParameterChangesWhileRenderingNeedNoLock) {
    Sine s{1000};
    const DWORD src = sineStream(&s);
    const DWORD t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE);
    ASSERT_NE(t, 0u);
    streams_.push_back(t);
    int values[11];
    std::fill(values, values + 11, 10);
    const HFX fx = applyEqualizerBands(t, values);
    ASSERT_NE(fx, 0u);
    std::atomic<bool> done{false};
    std::thread control([&] {
        for (int i = 0; !done; ++i) {
            BASS_BFX_PEAKEQ p{i % 11,          2.5f, 0, EqCentres[i % 11], float(i % 21 - 10),
                              BASS_BFX_CHANALL};
            BASS_FXSetParameters(fx, &p);
            BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, float(i % 50));
            BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, float(i % 7));
        }
    });
    std::vector<float> buf(4096);
    bool finite = true;
    // Eleven overlapping bands at up to +10 dB lift the 0.25 tone to 47 at most (x189), and
    // gains jumping 20 dB from one block to the next overshoot that briefly (111 seen in 500
    // runs): a bound of 1000 leaves that room and still catches a filter that runs away.
    for (int block = 0; block < 200; ++block) {
        ASSERT_EQ(BASS_ChannelGetData(t, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4));
        for (float v : buf)
            finite = finite && std::isfinite(v) && std::fabs(v) < 1000;
    }
    done = true;
    control.join();
    EXPECT_TRUE(finite);
}

} // namespace
