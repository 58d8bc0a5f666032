// Recording the playback mix of a private PulseAudio null sink: each encoder end to end
// through vaskelo-tool, checked with ffprobe and ffmpeg, and the engine's refusals and
// failures with stand-in encoder programs. Skipped when the daemon cannot start.
#include "audio/AudioFixtures.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "recording/Recorder.h"
#include "support/FaultInjection.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace recording;
using testsupport::run;

struct Decoded {
    int channels = 0;
    double duration = 0;
    std::vector<int16_t> mono; // the first channel
    int rate = 0;
};

Decoded decode(const QString& file) {
    Decoded d;
    const auto probe =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=channels,sample_rate:format=duration"), QStringLiteral("-of"),
             QStringLiteral("json"), file});
    const QJsonObject o = QJsonDocument::fromJson(probe.out).object();
    const QJsonObject s = o[QStringLiteral("streams")].toArray().at(0).toObject();
    d.channels = s[QStringLiteral("channels")].toInt();
    d.rate = s[QStringLiteral("sample_rate")].toString().toInt();
    d.duration =
        o[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
    const auto pcm = run(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                          QStringLiteral("-af"), QStringLiteral("pan=mono|c0=c0"),
                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    d.mono.resize(size_t(pcm.out.size()) / 2);
    std::memcpy(d.mono.data(), pcm.out.constData(), d.mono.size() * 2);
    return d;
}

// Zero crossings over one second in the middle, as a frequency.
double frequency(const Decoded& d) {
    const size_t from = d.mono.size() / 2 - size_t(d.rate / 2);
    int crossings = 0;
    for (size_t i = from + 1; i < from + size_t(d.rate); ++i)
        if ((d.mono[i - 1] < 0) != (d.mono[i] < 0))
            ++crossings;
    return crossings / 2.0;
}

// A recording that fails stops by itself within a few seconds.
void waitForFailure(const Recorder& rec) {
    QElapsedTimer t;
    t.start();
    while (!rec.hasFailed() && t.elapsed() < 15000)
        QThread::msleep(20);
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pulse_.ok())
            GTEST_SKIP() << "a private PulseAudio daemon could not be started";
        for (const char* p : {"paplay", "ffprobe", "ffmpeg"})
            if (!testsupport::haveProgram(QLatin1String(p)))
                GTEST_SKIP() << p << " is not installed";
        tone_ = pulse_.path() + QStringLiteral("/tone.wav");
        ASSERT_TRUE(testsupport::makeTone(tone_, 120, 1000, 44100, 2));
        player_ = std::make_unique<fixtures::Background>(
            QStringLiteral("paplay"), QStringList{QStringLiteral("--latency-msec=30"), tone_},
            QStringLiteral("/dev/null"));
        ASSERT_TRUE(player_->started());
        // A fresh daemon delivers its first monitor blocks late; let the tone settle in first.
        QThread::msleep(1500);
        out_ = pulse_.path() + QStringLiteral("/out");
    }
    // A stand-in encoder program in a program folder of its own.
    QString fakeProgramFolder(const char* name, const QByteArray& script) {
        const QString app = pulse_.path() + QStringLiteral("/app/");
        QDir().mkpath(app + QStringLiteral("bin"));
        const QString p = app + QStringLiteral("bin/") + QLatin1String(name);
        testsupport::writeFile(p, "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return app;
    }
    RecordRequest request(Encoder e, int mode = Stereo) {
        RecordRequest r;
        r.options.encoder = e;
        r.options.stereoMode = mode;
        r.folder = out_ + QLatin1Char('/'); // the trailing "/" is dropped
        return r;
    }

    testsupport::PrivatePulse pulse_;
    QString tone_;
    QString out_;
    std::unique_ptr<fixtures::Background> player_;
};

TEST_F(Recording, EachEncoderRecordsTheToneThroughTheTool) {
    struct Case {
        const char* encoder;
        const char* mode;
        int channels;
    };
    const Case cases[] = {
        {"flac", "stereo", 2},
        {"wav", "stereo", 2},
        {"flac", "mono", 1},
        {"mp3", "mono", 1},
        {"ogg", "stereo", 2},
        // The stored defaults ask for Ogg at 400 kbit/s, beyond what Vorbis has for mono.
        {"ogg", "mono", 1},
        {"mp3", "joint", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " " + c.mode);
        const auto r =
            run(testsupport::toolPath(),
                {QStringLiteral("record"), QStringLiteral("--encoder"), QLatin1String(c.encoder),
                 QStringLiteral("--mode"), QLatin1String(c.mode), QStringLiteral("--seconds"),
                 QStringLiteral("3"), QStringLiteral("--to"), out_ + QLatin1Char('/')});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        const QString file = o[QStringLiteral("file")].toString();
        ASSERT_TRUE(QFileInfo::exists(file)) << r.out.toStdString();
        EXPECT_TRUE(file.startsWith(out_ + QStringLiteral("/")) &&
                    !file.contains(QStringLiteral("//")));
        EXPECT_EQ(o[QStringLiteral("channels")].toInt(), c.channels);
        EXPECT_EQ(o[QStringLiteral("rate")].toInt(), 44100);
        EXPECT_EQ(o[QStringLiteral("lost_blocks")].toInt(-1), 0);
        // A few blocks may wait for the encoder, never more than the queue may hold.
        EXPECT_GE(o[QStringLiteral("largest_backlog_bytes")].toInt(-1), 0);
        EXPECT_LT(o[QStringLiteral("largest_backlog_seconds")].toDouble(99), 3.0);
        // Three seconds of audio however late a loaded machine's sound server delivers it.
        const double seconds = o[QStringLiteral("seconds")].toDouble();
        EXPECT_NEAR(seconds, 3.0, 0.001);

        const Decoded d = decode(file);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_NEAR(d.duration, 3.0, 0.2);
        ASSERT_GT(d.mono.size(), size_t(44100 * 2));
        EXPECT_NEAR(frequency(d), 1000, 20);
        int peak = 0;
        for (int16_t s : d.mono)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 500) << "not silent";
        // No click: a header read as samples, or a jump, shows as a step far beyond what a
        // 1 kHz sine moves in one sample (about 0.14 of its peak).
        int step = 0;
        for (size_t i = 1; i < size_t(d.rate / 100); ++i)
            step = std::max(step, std::abs(d.mono[i] - d.mono[i - 1]));
        EXPECT_LT(step, peak * 0.3) << "a click in the first 10 ms";
        QFile::remove(file);
    }
}

TEST_F(Recording, MissingLameRefusesMp3Only) {
    const QString saved = AppPath;
    AppPath = fakeProgramFolder("flac", "exec cat >/dev/null");
    Recorder rec;
    QString error;
    EXPECT_FALSE(rec.start(request(Encoder::Mp3), &error));
    EXPECT_EQ(error, tx(Tx::EncoderMissing).arg(AppPath + QStringLiteral("bin/lame")));
    EXPECT_FALSE(rec.isRecording());
    ASSERT_TRUE(rec.start(request(Encoder::Wav), &error)) << error.toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(rec.stop(&error)) << error.toStdString();
    EXPECT_GT(QFileInfo(rec.file()).size(), 44);
    EXPECT_EQ(QFileInfo(rec.file()).size(), 44 + qint64(std::lround(rec.seconds() * 44100)) * 4)
        << "a header with the real sizes and every captured frame ";
    AppPath = saved;
}

TEST_F(Recording, EncoderThatEndsAtOnceLeavesNothingOpen) {
    const QString saved = AppPath;
    AppPath = fakeProgramFolder("flac", "exit 3");
    Recorder rec;
    QString error;
    EXPECT_FALSE(rec.start(request(Encoder::Flac), &error));
    EXPECT_TRUE(error.startsWith(txLines(Tx::EncoderNotStarted).section(QLatin1Char('\n'), 0, 0)))
        << error.toStdString();
    EXPECT_FALSE(rec.isRecording());
    EXPECT_TRUE(testsupport::fileTree(out_).isEmpty()) << "no file is left behind";
    EXPECT_TRUE(rec.stop()) << "stop when idle changes nothing";
    EXPECT_FALSE(rec.isRecording());
    AppPath = saved;
}

TEST_F(Recording, SlowEncoderStopsTheRecordingWithAMessage) {
    const QString saved = AppPath;
    // Reads nothing for a while, then all: the queue reaches its limit first.
    AppPath = fakeProgramFolder("flac", "sleep 4\nexec cat >/dev/null");
    Recorder rec;
    RecordRequest r = request(Encoder::Flac);
    r.queueLimitBytes = 128 * 1024;
    QString error;
    ASSERT_TRUE(rec.start(r, &error)) << error.toStdString();
    waitForFailure(rec);
    EXPECT_TRUE(rec.hasFailed());
    EXPECT_FALSE(rec.stop(&error));
    EXPECT_EQ(error, tx(Tx::EncoderTooSlow));
    EXPECT_FALSE(rec.isRecording());
    EXPECT_LE(rec.queueHighWater(), r.queueLimitBytes);
    EXPECT_EQ(rec.lostBlocks(), 1) << "the recording stops at the first block that finds no room";
    // The tool says so too (its encoders are the real ones: a queue too small for one block).
    const auto t =
        run(testsupport::toolPath(),
            {QStringLiteral("record"), QStringLiteral("--encoder"), QStringLiteral("flac"),
             QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--queue-limit"),
             QStringLiteral("1"), QStringLiteral("--to"), out_},
            30000);
    EXPECT_EQ(t.exitCode, 1);
    // The tool speaks English.
    EXPECT_TRUE(t.err.contains(textFor(2, Tx::EncoderTooSlow).toUtf8())) << t.err.toStdString();
    EXPECT_TRUE(t.err.contains("lost blocks: 1,")) << t.err.toStdString();
    AppPath = saved;
}

TEST_F(Recording, EncoderDyingMidwayIsReported) {
    const QString saved = AppPath;
    AppPath = fakeProgramFolder("flac", "exec head -c 100000 >/dev/null");
    Recorder rec;
    QString error;
    ASSERT_TRUE(rec.start(request(Encoder::Flac), &error)) << error.toStdString();
    waitForFailure(rec);
    EXPECT_FALSE(rec.stop(&error));
    EXPECT_TRUE(error.startsWith(tx(Tx::EncoderEndedEarly).section(QLatin1Char('('), 0, 0)))
        << error.toStdString();
    AppPath = saved;
}

TEST_F(Recording, ServerGoingAwayEndsTheRecordingWithACompleteFile) {
    Recorder rec;
    QString error;
    ASSERT_TRUE(rec.start(request(Encoder::Wav), &error)) << error.toStdString();
    QThread::msleep(1000);
    player_.reset();
    pulse_.stop();
    waitForFailure(rec);
    EXPECT_TRUE(rec.hasFailed());
    EXPECT_FALSE(rec.stop(&error));
    EXPECT_EQ(error, tx(Tx::NoSoundServer));
    EXPECT_FALSE(rec.isRecording());
    // What was captured until then is a complete WAV file.
    EXPECT_EQ(QFileInfo(rec.file()).size(), 44 + qint64(std::lround(rec.seconds() * 44100)) * 4);
    EXPECT_GT(rec.seconds(), 0.0);
}

// A WAV recording that is killed or runs into a full disk is still a WAV file that two
// readers decode to what it says it holds: the sizes in its header are kept current, at most
// one second behind the samples, and describe whole frames only.
TEST_F(Recording, WavSurvivesKillsAndAFullDiskWithCurrentSizes) {
    if (!testsupport::haveProgram(QStringLiteral("soxi")))
        GTEST_SKIP() << "soxi is not installed";
    const QStringList args{
        QStringLiteral("record"), QStringLiteral("--encoder"), QStringLiteral("wav"),
        QStringLiteral("--mode"), QStringLiteral("stereo"),    QStringLiteral("--seconds"),
        QStringLiteral("3"),      QStringLiteral("--to"),      out_};
    using testsupport::Fault;
    testsupport::WriteCounts clean;
    const auto cleanRun = testsupport::runWithFault(testsupport::toolPath(), args, Fault{}, &clean);
    ASSERT_EQ(cleanRun.exitCode, 0) << cleanRun.err.toStdString();
    QFile::remove(QJsonDocument::fromJson(cleanRun.out)[QStringLiteral("file")].toString());
    ASSERT_GT(clean.bytes, 2 * 176400) << "the clean run wrote the audio";

    const qint64 second = 44100 * 4;
    const struct {
        Fault fault;
        Tx cause; // for a write that failed
    } cases[] = {
        {{Fault::KillAfterBytes, clean.bytes * 3 / 4}, Tx::DiskFull},
        {{Fault::KillAfterBytes, clean.bytes / 5}, Tx::DiskFull},
        {{Fault::WriteAfterBytes, clean.bytes * 3 / 5 + 1}, Tx::DiskFull},
        {{Fault::WriteAfterBytes, clean.bytes / 2, true}, Tx::InputOutputError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.describe().toStdString());
        const auto r = testsupport::runWithFault(testsupport::toolPath(), args, c.fault);
        const bool killed = c.fault.kind == Fault::KillAfterBytes;
        if (killed) {
            EXPECT_EQ(r.exitCode, -1);
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(textFor(2, c.cause).toUtf8())) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("lost blocks: 0,")) << "a write error loses no block";
        }
        const QStringList files = QDir(out_).entryList({QStringLiteral("*.wav")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString file = out_ + QLatin1Char('/') + files.first();
        const QByteArray bytes = testsupport::readFile(file);
        ASSERT_GE(bytes.size(), 44);
        const qint64 riff = qFromLittleEndian<quint32>(bytes.constData() + 4);
        const qint64 data = qFromLittleEndian<quint32>(bytes.constData() + 40);
        const qint64 held = bytes.size() - 44;
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(riff, data + 36);
        EXPECT_EQ(data % 4, 0) << "whole frames";
        EXPECT_LE(data, held);
        // A size update comes after every second of audio; one capture block may follow.
        EXPECT_LT(held - data, second + 4 * 882 + 4) << "the header fell behind";

        // Two readers we did not write agree with the header.
        const auto soxi = run(QStringLiteral("soxi"), {QStringLiteral("-s"), file});
        EXPECT_EQ(soxi.out.trimmed().toLongLong(), data / 4) << soxi.err.toStdString();
        const Decoded d = decode(file);
        EXPECT_EQ(qint64(d.mono.size()), data / 4);
        if (data >= 2 * second) {
            EXPECT_NEAR(frequency(d), 1000, 20);
        }
        QFile::remove(file);
    }
}

TEST_F(Recording, RefusalsBeforeAnythingStarts) {
    Recorder rec;
    QString error;
    // A folder below a regular file cannot be made.
    RecordRequest r = request(Encoder::Wav);
    r.folder = tone_ + QStringLiteral("/sub");
    EXPECT_FALSE(rec.start(r, &error));
    EXPECT_EQ(error, tx(Tx::RecordFolderUnwritable).arg(r.folder));
    r = request(Encoder::Wav);
    r.source = QStringLiteral("nonesuch.monitor");
    EXPECT_FALSE(rec.start(r, &error));
    EXPECT_EQ(error, tx(Tx::LoopbackSourceUnknown).arg(r.source));
    // No sound server at all.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    EXPECT_FALSE(rec.start(request(Encoder::Wav), &error));
    EXPECT_EQ(error, tx(Tx::NoSoundServer));
    qputenv("PULSE_SERVER", server);
    EXPECT_FALSE(rec.isRecording());
    EXPECT_TRUE(testsupport::fileTree(out_).isEmpty());
}

TEST_F(Recording, DevicesListTheSinkAndItsMonitor) {
    const auto r = run(testsupport::toolPath(), {QStringLiteral("devices")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonObject sink = o[QStringLiteral("outputs")].toArray().at(0).toObject();
    EXPECT_EQ(sink[QStringLiteral("name")].toString(), QStringLiteral("vsink"));
    EXPECT_EQ(sink[QStringLiteral("rate")].toInt(), 44100);
    EXPECT_EQ(sink[QStringLiteral("channels")].toInt(), 2);
    EXPECT_TRUE(sink[QStringLiteral("default")].toBool());
    const QJsonArray loops = o[QStringLiteral("loopbacks")].toArray();
    ASSERT_EQ(loops.size(), 1) << "only monitors, no other sources";
    EXPECT_EQ(loops.at(0).toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("vsink.monitor"));
    EXPECT_TRUE(loops.at(0).toObject()[QStringLiteral("default")].toBool());
}

} // namespace
