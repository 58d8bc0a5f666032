// vaskelo-tool render end to end on generated tones: tempo shortens without moving the pitch,
// pitch moves the frequency without changing the length, the rate does both, values beyond a
// control's range are clamped, and the equalizer option shapes the sound as stored settings do.
#include "audio/AudioFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// exitCode stays -1 unless a run sets it; json is empty when stdout is not a JSON object, so
// lookups then give 0.
struct Rendered {
    int exitCode = -1;
    QJsonObject json;
    std::vector<float> samples; // interleaved stereo
    QByteArray err;
};

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        tone_ = dir_->path() + QStringLiteral("/tone.wav");
        ASSERT_TRUE(fixtures::makeTone(tone_, 2.0, 440));
    }
    static void TearDownTestSuite() { delete dir_; }

    // The old raw file is removed first, so a failed run cannot leave the previous run's samples
    // behind.
    static Rendered render(QStringList options, const QString& file = tone_) {
        const QString raw = dir_->path() + QStringLiteral("/out.raw");
        QFile::remove(raw);
        Rendered r;
        const auto run = testsupport::run(testsupport::toolPath(),
                                          QStringList{QStringLiteral("render"), file} + options +
                                              QStringList{QStringLiteral("--raw"), raw});
        r.exitCode = run.exitCode;
        r.err = run.err;
        r.json = QJsonDocument::fromJson(run.out).object();
        QFile f(raw);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            // Samples are 4-byte floats; a trailing partial sample is dropped by the integer
            // division, and a missing file leaves samples empty.
            r.samples.resize(size_t(b.size()) / 4);
            std::memcpy(r.samples.data(), b.constData(), r.samples.size() * 4);
        }
        return r;
    }

    // Frequency of the left channel from its rising zero crossings over the middle half.
    static double frequency(const std::vector<float>& v, int rate = 44100) {
        // Only the left channel (even indices) is read, and only over frames [frames/4,
        // 3*frames/4), away from any fade at either end.
        const size_t frames = v.size() / 2;
        int first = -1, last = -1, count = 0;
        for (size_t i = frames / 4; i < frames * 3 / 4; ++i) {
            if (v[2 * i - 2] < 0 && v[2 * i] >= 0) {
                if (first < 0)
                    first = int(i);
                last = int(i);
                ++count;
            }
        }
        // count crossings enclose count-1 periods across last-first frames. Example: 440 Hz at
        // 44100 gives about 100.2 frames per period, and over the 44100-frame middle of a 2 s tone
        // about 439 periods, so 439*44100/43999 ≈ 440. Fewer than two crossings give 0.
        return count > 1 ? (count - 1) * double(rate) / (last - first) : 0;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString tone_;
};

TEST_F(Render, TempoPitchAndRateChangeLengthAndFrequencyAsTheyShould) {
    // length multiplies the 88200 frames of the 2 s tone. Tempo 25 plays 1.25 times as fast, so
    // 0.8; -20 gives 1/0.8 = 1.25; 12 semitones doubles the frequency. Rate 52920 is 1.2 times
    // 44100: length 1/1.2, 528 Hz. Rate 1000 is clamped to the lower end, 44100 - 13230 = 30870.
    struct Case {
        QStringList options;
        double length; // of the 88200 frames
        double hz;
    } cases[] = {
        {{}, 1.0, 440},
        {{QStringLiteral("--tempo"), QStringLiteral("25")}, 0.8, 440},
        {{QStringLiteral("--tempo"), QStringLiteral("-20")}, 1.25, 440},
        {{QStringLiteral("--pitch"), QStringLiteral("12")}, 1.0, 880},
        {{QStringLiteral("--pitch"), QStringLiteral("-12")}, 1.0, 220},
        // The rate plays the file faster and higher, like a turntable.
        {{QStringLiteral("--rate"), QStringLiteral("52920")},
         44100.0 / 52920,
         440 * 52920 / 44100.0},
        // Beyond the controls: tempo 100 %, rate 44100 + 13230.
        {{QStringLiteral("--tempo"), QStringLiteral("400")}, 0.5, 440},
        {{QStringLiteral("--rate"), QStringLiteral("96000")},
         44100.0 / 57330,
         440 * 57330 / 44100.0},
        {{QStringLiteral("--rate"), QStringLiteral("1000")},
         44100.0 / 30870,
         440 * 30870 / 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const Rendered r = render(c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The output stays 44100 Hz stereo whatever --rate says; the rate changes speed and pitch,
        // not the output format.
        EXPECT_EQ(r.json.value(QStringLiteral("rate")).toInt(), 44100);
        EXPECT_EQ(r.json.value(QStringLiteral("channels")).toInt(), 2);
        const qint64 frames = r.json.value(QStringLiteral("frames")).toInteger();
        EXPECT_EQ(qint64(r.samples.size() / 2), frames);
        // Length may be off by 2 % and frequency by 1 % of the expected value.
        EXPECT_NEAR(double(frames), 88200 * c.length, 88200 * c.length * 0.02);
        EXPECT_NEAR(frequency(r.samples), c.hz, c.hz * 0.01);
    }
}

TEST_F(Render, SecondsCountOutputAndFromSeeksTheFile) {
    const Rendered r =
        render({QStringLiteral("--tempo"), QStringLiteral("25"), QStringLiteral("--from"),
                QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("0.5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // --seconds counts output time: 0.5 s at 44100 is exactly 22050 frames, though it takes 0.625
    // s of the source at tempo 25.
    EXPECT_EQ(r.json.value(QStringLiteral("frames")).toInteger(), 22050);
    const Rendered rest = render({QStringLiteral("--tempo"), QStringLiteral("25"),
                                  QStringLiteral("--from"), QStringLiteral("1")});
    // The remaining 1 s of source at 1.25 times speed lasts 0.8 s, about 35280 frames, within 3 %.
    EXPECT_NEAR(double(rest.json.value(QStringLiteral("frames")).toInteger()), 44100 * 0.8,
                44100 * 0.8 * 0.03);
}

TEST_F(Render, EqualizerOptionUsesTheStoredForm) {
    QTemporaryDir dir;
    const QString low = dir.path() + QStringLiteral("/low.wav");
    ASSERT_TRUE(fixtures::makeTone(low, 1.0, 60));
    // Only the second half of the samples is measured, past the filter's start.
    auto peak = [](const std::vector<float>& v) {
        float p = 0;
        for (size_t i = v.size() / 2; i < v.size(); ++i)
            p = std::max(p, std::fabs(v[i]));
        return double(p);
    };
    const Rendered plain = render({}, low);
    ASSERT_EQ(plain.exitCode, 0);
    const Rendered bass = render(
        {QStringLiteral("--equalizer"), QStringLiteral("10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1")}, low);
    ASSERT_EQ(bass.exitCode, 0);
    // 60 Hz under the "Bass" preset: its own band +6 dB and the 170 Hz band's skirt.
    EXPECT_NEAR(20 * std::log10(peak(bass.samples) / peak(plain.samples)), 8.4, 0.3);
    // The flat preset and strings that are not of the stored form leave the sound alone.
    for (const QString& s :
         {QStringLiteral("0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0"), QStringLiteral("10,0F,0D"),
          QStringLiteral("10,0F,0D,0C,0B,09,09,0A,0A,0B,ZZ,1")}) {
        SCOPED_TRACE(s.toStdString());
        // Both malformed strings and the flat preset must give samples equal to the plain render
        // and print nothing, so a bad value is ignored silently rather than refused.
        const Rendered r = render({QStringLiteral("--equalizer"), s}, low);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty());
        EXPECT_EQ(r.samples, plain.samples);
    }
}

TEST_F(Render, WrongCommandLinesAndFilesAreRefused) {
    // Exit 2 marks a bad command line (a tempo that is not a number, negative seconds, no --raw);
    // exit 1 marks a file that cannot be read or a start beyond its end.
    EXPECT_EQ(render({QStringLiteral("--tempo"), QStringLiteral("fast")}).exitCode, 2);
    EXPECT_EQ(render({QStringLiteral("--seconds"), QStringLiteral("-1")}).exitCode, 2);
    // Run directly, because render() always adds --raw.
    const auto noRaw = testsupport::run(testsupport::toolPath(), {QStringLiteral("render"), tone_});
    EXPECT_EQ(noRaw.exitCode, 2);
    const Rendered missing = render({}, dir_->path() + QStringLiteral("/missing.wav"));
    EXPECT_EQ(missing.exitCode, 1);
    // The missing file is reported in exactly one line of stderr.
    EXPECT_EQ(missing.err.count('\n'), 1) << missing.err.toStdString();
    const Rendered past = render({QStringLiteral("--from"), QStringLiteral("30")});
    EXPECT_EQ(past.exitCode, 1);
}

} // namespace
