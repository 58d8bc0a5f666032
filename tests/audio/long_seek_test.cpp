// Hour-long WMA, Musepack, MP3, WebM (Opus) and Monkey's Audio titles open on an estimate, measure their exact length in the
// background, and seek anywhere sample-exactly. Correctness only: the times are benchmarks.
#include "AudioFixtures.h"
#include "audio/Decoder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Made once per build folder: mono at a low bit rate, a tone with a beep each second so that
// a seek off by any amount shows. Musepack's encoder reads the tone from a pipe.
QString longFixture(const QString& ext) {
    const QString dir = testsupport::buildDir() + QStringLiteral("/test-fixtures/long-v1");
    const QString path = dir + QStringLiteral("/hour.") + ext;
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(dir);
    // One scratch name per process: two tests may make the same fixture at once.
    const QString part = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    const QStringList tone =
        QStringLiteral("-nostdin -v error -y -f lavfi -i "
                       "sine=frequency=440:beep_factor=2:sample_rate=44100:duration=3600 -ac 1")
            .split(QLatin1Char(' '));
    bool made = false;
    if (ext == QLatin1String("ape")) {
        // The Java encoder reads a 16-bit WAV file (a pipe would have no length); at 8 kHz,
        // as lossless audio an hour is still 50 MB.
        const QString wav = part + QStringLiteral(".wav");
        made = fixtures::run(QStringLiteral("ffmpeg"),
                             tone + QStringList{QStringLiteral("-ar"), QStringLiteral("8000"), wav})
                       .exitCode == 0 &&
               fixtures::run(QStringLiteral("jmac"),
                             {QStringLiteral("c2"), wav, part + QStringLiteral(".ape")})
                       .exitCode == 0 &&
               QFile::rename(part + QStringLiteral(".ape"), part);
        QFile::remove(wav);
    } else if (ext != QLatin1String("mpc")) {
        const QString codec = ext == QLatin1String("wma")    ? QStringLiteral("wmav2 -f asf")
                              : ext == QLatin1String("webm") ? QStringLiteral("libopus -f webm")
                                                             : QStringLiteral("libmp3lame -f mp3");
        made = fixtures::run(QStringLiteral("ffmpeg"),
                             tone +
                                 QStringList{QStringLiteral("-b:a"), QStringLiteral("32k"),
                                             QStringLiteral("-c:a")} +
                                 codec.split(QLatin1Char(' ')) + QStringList{part})
                   .exitCode == 0;
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        const testsupport::ExecArgs producer(
            QStringLiteral("ffmpeg"),
            tone + QStringList{QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("-")});
        const testsupport::ExecArgs encoder(
            QStringLiteral("mpcenc"),
            {QStringLiteral("--silent"), QStringLiteral("--quality"), QStringLiteral("0"),
             QStringLiteral("--overwrite"), QStringLiteral("-"), part + QStringLiteral(".mpc")});
        auto start = [&](const testsupport::ExecArgs& a, int in, int out) {
            const pid_t pid = fork();
            if (pid == 0) {
                const int devnull = open("/dev/null", O_RDWR);
                dup2(in >= 0 ? in : devnull, 0);
                dup2(out >= 0 ? out : devnull, 1);
                dup2(devnull, 2);
                close(fds[0]);
                close(fds[1]);
                execvp(a.argv()[0], a.argv());
                _exit(127);
            }
            return pid;
        };
        const pid_t p1 = start(producer, -1, fds[1]);
        const pid_t p2 = start(encoder, fds[0], -1);
        close(fds[0]);
        close(fds[1]);
        int s1 = 0, s2 = 0;
        waitpid(p1, &s1, 0);
        waitpid(p2, &s2, 0);
        made = WIFEXITED(s2) && WEXITSTATUS(s2) == 0 &&
               QFile::rename(part + QStringLiteral(".mpc"), part);
    }
    // Another test may have put its copy in place first; either copy is the same tone.
    const bool placed = made && (QFile::rename(part, path) || QFileInfo::exists(path));
    QFile::remove(part);
    return placed ? path : QString();
}

DWORD openDecoding(const QString& path) {
    const QByteArray name = path.toUtf8();
    return BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                 BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
}

class LongTitle : public ::testing::TestWithParam<const char*> {};

TEST_P(LongTitle, OpensAndSeeksAnywhereLikeAFullDecode) {
    const QString path = longFixture(QLatin1String(GetParam()));
    if (path.isEmpty())
        GTEST_SKIP() << "the encoder for ." << GetParam() << " is missing";
    const DWORD h = openDecoding(path);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    const QWORD estimate = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, estimate), 3600.0, 5.0);

    // Seeks first, before the length is measured: 59:00 at once, then around.
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    const int64_t rate = info.freq; // Opus decodes at 48 kHz
    const struct {
        const char* name;
        int64_t frame;
    } targets[] = {
        {"59:00", 3540 * rate},        {"middle", 1800 * rate + 17},           {"start", 0},
        {"backwards", 600 * rate + 3}, {"forwards again", 2700 * rate + 1151},
    };
    const int64_t window = 4096;
    std::vector<std::vector<float>> seen;
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        const int64_t restarts = audio::seekRestartCount();
        ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t.frame) * 4, BASS_POS_BYTE));
        if (t.frame > 0) {
            EXPECT_EQ(audio::seekRestartCount(), restarts) << "decoded from the start";
        }
        seen.push_back(fixtures::readAll(h, size_t(window)));
        ASSERT_EQ(seen.back().size(), size_t(window));
    }
    ASSERT_TRUE(audio::settleLength(h));
    const int64_t frames = int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE) / 4);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(frames - rate) * 4, BASS_POS_BYTE))
        << "the last second";
    const std::vector<float> last = fixtures::readAll(h);
    EXPECT_EQ(int64_t(last.size()), rate) << "ends exactly at the measured length";
    BASS_StreamFree(h);

    // One full decode from the start gives the reference for every window.
    const DWORD full = openDecoding(path);
    ASSERT_NE(full, 0u);
    std::vector<float> buf(1 << 16);
    int64_t at = 0;
    std::vector<std::vector<float>> want(std::size(targets));
    std::vector<float> wantLast;
    for (;;) {
        const DWORD got =
            BASS_ChannelGetData(full, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
        if (got == DWORD(-1) || got == 0)
            break;
        const int64_t n = got / 4;
        auto keep = [&](int64_t from, int64_t count, std::vector<float>& into) {
            for (int64_t i = std::max(from, at); i < std::min(from + count, at + n); ++i)
                into.push_back(buf[size_t(i - at)]);
        };
        for (size_t k = 0; k < std::size(targets); ++k)
            keep(targets[k].frame, window, want[k]);
        keep(frames - rate, rate, wantLast);
        at += n;
    }
    BASS_StreamFree(full);
    EXPECT_EQ(at, frames) << "the measured length is what a full decode delivers";
    for (size_t k = 0; k < std::size(targets); ++k)
        EXPECT_TRUE(seen[k] == want[k]) << targets[k].name;
    EXPECT_TRUE(last == wantLast) << "the last second";
}

INSTANTIATE_TEST_SUITE_P(Formats, LongTitle, ::testing::Values("wma", "mpc", "mp3", "webm", "ape"));

// Freeing a title while its length is still being measured stops the measurement; nothing
// it uses is gone before it ends (sanitizer builds check the rest).
TEST(LongTitleScan, FreeingATitleStopsItsMeasurement) {
    for (const char* ext : {"wma", "mpc"}) {
        const QString path = longFixture(QLatin1String(ext));
        if (path.isEmpty())
            continue;
        for (int i = 0; i < 5; ++i) {
            const DWORD h = openDecoding(path);
            ASSERT_NE(h, 0u);
            EXPECT_TRUE(BASS_StreamFree(h));
        }
    }
}

} // namespace
