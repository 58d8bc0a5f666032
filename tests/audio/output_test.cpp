// Playing in real time: the "No sound" device keeps time, syncs run on the mixing thread,
// pause and stop hold the position, and a private PulseAudio daemon with a null sink receives
// what is played (skipped when the daemon cannot start).
#include "AudioFixtures.h"
#include "support/PrivatePulse.h"

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

struct EndInfo {
    std::atomic<bool> fired{false};
    std::atomic<bool> onOtherThread{false};
    std::thread::id caller;
    clock_type::time_point when;
};

void onEnd(HSYNC, DWORD, DWORD, void* user) {
    auto* e = static_cast<EndInfo*>(user);
    e->when = clock_type::now();
    e->onOtherThread = std::this_thread::get_id() != e->caller;
    e->fired = true;
}

class Output : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        tone_ = dir_->path() + QStringLiteral("/tone.wav");
        fixtures::makeTone(tone_, 2.0, 1000, 44100, 2);
    }
    static void TearDownTestSuite() { delete dir_; }
    void TearDown() override { BASS_Free(); }

    // The way playback opens a title: decoding stream under a looping-free tempo stream.
    static DWORD openPlayable(float tempoPercent = 0) {
        const QByteArray name = tone_.toUtf8();
        const DWORD src = BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                                BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        const DWORD t = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
        BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, tempoPercent);
        return t;
    }
    static double playToEnd(DWORD h, EndInfo& end) {
        end.caller = std::this_thread::get_id();
        BASS_ChannelSetSync(h, BASS_SYNC_END, 0, onEnd, &end);
        const auto start = clock_type::now();
        EXPECT_TRUE(BASS_ChannelPlay(h, FALSE));
        while (BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING &&
               clock_type::now() - start < std::chrono::seconds(6))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::chrono::duration<double>(clock_type::now() - start).count();
    }
    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString tone_;
};

TEST_F(Output, NoSoundPlaysInRealTimeAndEndsOnTheMixingThread) {
    ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    const DWORD h = openPlayable();
    ASSERT_NE(h, 0u);
    EndInfo end;
    const double seconds = playToEnd(h, end);
    EXPECT_NEAR(seconds, 2.0, 0.1);
    EXPECT_TRUE(end.fired);
    EXPECT_TRUE(end.onOtherThread);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
}

TEST_F(Output, TempoPlus50PercentPlaysAThirdShorter) {
    ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    const DWORD h = openPlayable(50);
    EndInfo end;
    EXPECT_NEAR(playToEnd(h, end), 2.0 / 1.5, 0.1);
}

TEST_F(Output, PauseHoldsThePositionAndLevelsFollowPlay) {
    ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, "nothing.wav", 0, 0, 0), 0u);
    const DWORD h = openPlayable();
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(BASS_ChannelGetLevel(h) & 0xffff, 2000u);
    std::vector<float> fft(1024);
    EXPECT_NE(BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT2048), DWORD(-1));
    ASSERT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    const QWORD pos = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    EXPECT_GT(BASS_ChannelBytes2Seconds(h, pos), 0.15);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), pos);
    EXPECT_EQ(BASS_ChannelGetLevel(h), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 1.9), BASS_POS_BYTE));
    EndInfo end;
    EXPECT_LT(playToEnd(h, end), 0.4);
    ASSERT_TRUE(BASS_ChannelStop(h));
    EXPECT_TRUE(BASS_StreamFree(h));
}

// ---- PulseAudio ----

// Wake-ups of every thread of this process so far (voluntary context switches).
long wakeUps() {
    long total = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
    }
    return total;
}

// The rate, channels and sample format the server shows for our stream, e.g. "s16le 2ch 44100Hz".
QString streamFormat() {
    const auto r = fixtures::run(QStringLiteral("pactl"),
                                 {QStringLiteral("list"), QStringLiteral("sink-inputs")}, 5000);
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("Sample Specification:")))
            return line.section(QLatin1Char(':'), 1).trimmed();
    return QString();
}

struct SinkCase {
    int rate;
    const char* format;
    const char* expected; // what the server shows for our stream: the sink's own format
};

class PulseSink : public Output, public ::testing::WithParamInterface<SinkCase> {};

// The stream takes the sink's rate and sample format, so the server neither resamples nor
// converts; a title of another rate is resampled by us and still sounds at its pitch, also
// after a pause long enough for the server to run dry.
TEST_P(PulseSink, ReceivesTheSineInItsOwnFormatAcrossAPause) {
    const SinkCase c = GetParam();
    testsupport::PrivatePulse pulse(c.rate, c.format);
    if (!pulse.ok())
        GTEST_SKIP() << "a private PulseAudio daemon could not be started";
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_GetDevice(), 1u);
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(2, &info)) << "the null sink is listed";
    EXPECT_STREQ(info.driver, "vsink");

    // Capture the monitor with parec while the tone plays.
    const QString raw = pulse.path() + QStringLiteral("/cap.raw");
    fixtures::Background rec(QStringLiteral("parec"),
                             {QStringLiteral("-d"), QStringLiteral("vsink.monitor"),
                              QStringLiteral("--format=s16le"),
                              QStringLiteral("--rate=%1").arg(c.rate),
                              QStringLiteral("--channels=1"), QStringLiteral("--raw")},
                             raw);
    if (!rec.started())
        GTEST_SKIP() << "parec could not be started";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const DWORD h = openPlayable();
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(streamFormat(), QString::fromLatin1(c.expected));
    ASSERT_TRUE(BASS_ChannelPause(h));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EndInfo end;
    // The null sink's pace depends on the daemon's scheduling; "No sound" is the timing test.
    playToEnd(h, end);
    EXPECT_TRUE(end.fired) << "the title played on after the pause";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rec.stop();

    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    const size_t n = size_t(bytes.size()) / 2;
    const size_t second = size_t(c.rate);
    ASSERT_GT(n, second) << "at least a second captured";
    // Loudest second (the stretch after the pause), then count its zero crossings.
    size_t best = 0;
    double bestEnergy = -1;
    for (size_t at = 0; at + second <= n; at += second / 10) {
        double e = 0;
        for (size_t i = at; i < at + second; i += 10)
            e += double(s[i]) * s[i];
        if (e > bestEnergy) {
            bestEnergy = e;
            best = at;
        }
    }
    int crossings = 0;
    for (size_t i = best + 1; i < best + second; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    EXPECT_NEAR(crossings / 2.0, 1000, 20) << "frequency of the captured tone";
    BASS_Free();
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseSink,
                         ::testing::Values(SinkCase{44100, "s16le", "s16le 2ch 44100Hz"},
                                           SinkCase{48000, "float32le", "float32le 2ch 48000Hz"}),
                         [](const ::testing::TestParamInfo<SinkCase>& p) {
                             return std::string(p.param.format) + "_" +
                                    std::to_string(p.param.rate);
                         });

// Nothing playing, or only a paused title, costs no wake-ups: the mixer and the device's
// client thread sleep instead of handing silence over a hundred times a second.
TEST_F(Output, AnIdleOutputSleeps) {
    testsupport::PrivatePulse pulse;
    for (const int device : {0, 1}) {
        SCOPED_TRACE(device == 0 ? "No sound" : "PulseAudio");
        if (device == 1 && !pulse.ok())
            GTEST_SKIP() << "a private PulseAudio daemon could not be started";
        ASSERT_TRUE(BASS_Init(device == 0 ? 0 : -1, 44100, 0, nullptr, nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        long before = wakeUps();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_LT(wakeUps() - before, 15) << "with nothing to play";

        const DWORD h = openPlayable();
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(BASS_ChannelPause(h));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the buffer plays out
        before = wakeUps();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_LT(wakeUps() - before, 15) << "with the title paused";
        BASS_Free();
    }
}

} // namespace
