// Every playable type decodes to exactly what the ffmpeg command line decodes, learns that
// length without reading the stream, and seeks sample-exactly; bad files give handle 0 and an
// error code.
#include "AudioFixtures.h"
#include "audio/Decoder.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Suite fixture: one temporary directory and one fixture list are built once and shared by every
// test. Each test reopens the same files instead of generating them again.
class Decode : public ::testing::Test {
protected:
    // Runs once before the first test. Both objects live on the heap so they outlast single tests,
    // and TearDownTestSuite frees them.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // Longer than the tail measurement's threshold, so the length comes from a tail seek.
        files_ = new std::vector<fixtures::Fixture>(fixtures::cachedSet(4.0));
    }
    // Runs once after the last test. Deleting the QTemporaryDir removes the cut, bad and damaged
    // files the tests wrote into it.
    static void TearDownTestSuite() {
        delete files_;
        delete dir_;
    }
    // Opens a stream for decoding only. With the default flags each sample is a 4-byte float,
    // which is why byte positions below are frames times channels times 4. Passing 0 as flags
    // gives 16-bit samples instead.
    static DWORD open(const QString& path, DWORD flags = BASS_SAMPLE_FLOAT) {
        const QByteArray name = path.toUtf8();
        return BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                     flags | BASS_STREAM_DECODE | BASS_UNICODE);
    }
    static inline QTemporaryDir* dir_ = nullptr;
    static inline std::vector<fixtures::Fixture>* files_ = nullptr;
};

// Largest absolute difference over the first n samples of two buffers, 0 when n is 0. For example,
// {0.5, 1.0} against {0.5, 0.9} gives 0.1.
float maxDiff(const float* a, const float* b, size_t n) {
    float m = 0;
    for (size_t i = 0; i < n; ++i)
        m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST_F(Decode, EveryTypeMatchesTheFfmpegCommandLine) {
    // Fewer than 15 fixtures means the set could not be built, and the loop would then cover too
    // few types.
    ASSERT_GE(files_->size(), 15u) << "fixtures could not be made";
    for (const auto& f : *files_) {
        SCOPED_TRACE(f.type.toStdString());
        const DWORD h = open(f.path);
        ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        // A positive length must exist before any decoding, even if it is only an estimate;
        // settleLength then makes it exact.
        EXPECT_GT(BASS_ChannelGetLength(h, BASS_POS_BYTE), 0u) << "an estimate at once";
        ASSERT_TRUE(audio::settleLength(h));
        // Captured before readAll decodes anything, so the equality below shows the length was
        // exact in advance.
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        const std::vector<float> ours = fixtures::readAll(h);
        const std::vector<float> ref = fixtures::ffmpegDecode(f.path);
        ASSERT_FALSE(ref.empty());
        EXPECT_EQ(ours.size(), ref.size());
        EXPECT_EQ(length, QWORD(ref.size()) * 4) << "exact length known before decoding";
        // Compares over the shorter buffer so that a size mismatch, already reported above, never
        // reads past either buffer.
        EXPECT_LE(maxDiff(ours.data(), ref.data(), std::min(ours.size(), ref.size())), 1e-6f);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        BASS_StreamFree(h);
    }
}

// Each seek lands where a full decode from the start would be, bit for bit: the first one
// right after opening (before the length is measured), then backwards and forwards again.
// A target two seconds (and twice the longest run-in) or more into the file is found without
// decoding from the start.
TEST_F(Decode, SeeksGiveTheSamplesOfAFullDecode) {
    // A fixed seed gives the same random targets on every run, so a failing target can be
    // reproduced.
    std::mt19937 rng(1234);
    for (const auto& f : *files_) {
        SCOPED_TRACE(f.type.toStdString());
        const DWORD full = open(f.path);
        ASSERT_NE(full, 0u);
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(full, &info);
        // The reference comes from a separate handle. This leaves h fresh, so its first seek
        // happens before any length has been measured.
        const std::vector<float> all = fixtures::readAll(full);
        BASS_StreamFree(full);
        const size_t frames = all.size() / info.chans;
        const DWORD h = open(f.path);
        struct Target {
            const char* name;
            size_t frame;
        };
        // The order matters: middle, near the end, back, forward again, a short step forward, then
        // the start and the last 100 frames. "last second" assumes the file is longer than one
        // second.
        std::vector<Target> targets = {
            {"middle", frames / 2},
            {"last second", frames - info.freq},
            {"backwards", frames / 5},
            {"forwards again", frames * 3 / 4},
            {"a little forwards", frames * 3 / 4 + 5000},
            {"start", 0},
            {"last frames", frames - 100},
        };
        std::uniform_int_distribution<size_t> pick(0, frames - 1);
        for (int i = 0; i < 5; ++i)
            targets.push_back({"random", pick(rng)});
        for (const Target& t : targets) {
            SCOPED_TRACE(t.name);
            SCOPED_TRACE(t.frame);
            // Snapshot of the restart counter. If it grows during the seek, the decoder went back
            // to the beginning to reach the target.
            const int64_t restarts = audio::seekRestartCount();
            ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t.frame) * info.chans * 4, BASS_POS_BYTE));
            // A module is rendered: only rendering from the start reproduces its voices.
            if (t.frame >= std::max<size_t>(2 * info.freq, 32768) &&
                f.type != QLatin1String("mod")) {
                // The threshold is the larger of two seconds and 32768 frames. At 44100 Hz it is
                // frame 88200; at 8000 Hz it is frame 32768.
                EXPECT_EQ(audio::seekRestartCount(), restarts) << "decoded from the start";
            }
            // The reported position must equal the requested byte offset exactly, not rounded to a
            // block.
            EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(t.frame) * info.chans * 4);
            // Up to 4096 frames, fewer near the end. For the "last frames" target at frames - 100,
            // it reads 100 frames times the channel count.
            const size_t n = std::min<size_t>(4096, frames - t.frame) * info.chans;
            const std::vector<float> got = fixtures::readAll(h, n);
            ASSERT_EQ(got.size(), n);
            const float diff = maxDiff(got.data(), all.data() + t.frame * info.chans, n);
            // exactSeek selects between bit-identical samples and a difference below 1e-5.
            if (f.exactSeek)
                EXPECT_EQ(diff, 0.0f);
            else
                EXPECT_LT(diff, 1e-5f);
        }
        // After all the seeks, settling must still give the full decoded size of 4 bytes per
        // sample.
        audio::settleLength(h);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(all.size()) * 4);
        BASS_StreamFree(h);
    }
}

// A file cut short still claims its whole length in its header: the measured length is what
// really decodes, a seek into the missing part fails cleanly, one before it still lands.
TEST_F(Decode, ATruncatedFileMeasuresWhatIsThere) {
    for (const auto& f : *files_) {
        SCOPED_TRACE(f.type.toStdString());
        QFile in(f.path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString cut = dir_->path() + QStringLiteral("/cut-") + QFileInfo(f.path).fileName();
        // Keeps the first 60 percent of the bytes. For example, a 100000-byte file becomes 60000
        // bytes, while its header still claims the whole length.
        ASSERT_TRUE(fixtures::writeFile(cut, bytes.left(bytes.size() * 6 / 10)));
        const DWORD whole = open(cut);
        if (!whole)
            continue; // some containers refuse a file without its end; that is fine too
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(whole, &info);
        const std::vector<float> all = fixtures::readAll(whole);
        BASS_StreamFree(whole);
        const size_t frames = all.size() / info.chans;
        // More than one second must decode, because the seeks below aim half a second past and
        // half a second before the decoded end.
        ASSERT_GT(frames, size_t(info.freq));

        const DWORD h = open(cut);
        ASSERT_NE(h, 0u);
        const QWORD frameBytes = QWORD(info.chans) * 4;
        // Half a second beyond what decodes. With 100000 frames at 44100 Hz the target is frame
        // 122050, which must be refused.
        EXPECT_FALSE(
            BASS_ChannelSetPosition(h, QWORD(frames + info.freq / 2) * frameBytes, BASS_POS_BYTE))
            << "past what is there";
        audio::settleLength(h);
        // The settled length is what actually decodes, not what the header claims.
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(frames) * frameBytes);
        // Half a second before the end. readAll must return exactly the remaining frames,
        // identical to the full decode.
        const size_t target = frames - size_t(info.freq) / 2;
        ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(target) * frameBytes, BASS_POS_BYTE));
        const std::vector<float> got = fixtures::readAll(h);
        ASSERT_EQ(got.size(), (frames - target) * info.chans);
        EXPECT_EQ(maxDiff(got.data(), all.data() + target * info.chans, got.size()), 0.0f);
        BASS_StreamFree(h);
    }
}

TEST_F(Decode, SixteenBitStreamsCountTwoBytesPerSample) {
    // Flags 0 leave out BASS_SAMPLE_FLOAT, so samples are 16-bit. The checks assume a 4-second,
    // 44100 Hz stereo first fixture: 176400 frames × 2 channels × 2 bytes = 705600 bytes.
    const DWORD h = open(files_->front().path, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(4 * 44100) * 2 * 2);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE)), 4.0, 1e-9);
    // One second is 44100 frames × 2 channels × 2 bytes = 176400 bytes, written here as 44100 × 4.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 1.0), QWORD(44100 * 4));
    int16_t buf[512];
    // 512 samples of 16 bits are 1024 bytes, well inside a 4-second stream, so the buffer must
    // come back full.
    EXPECT_EQ(BASS_ChannelGetData(h, buf, sizeof buf), DWORD(sizeof buf));
    BASS_StreamFree(h);
}

TEST_F(Decode, MidiRendersForTheLengthOfTheFileAndSeeksExactly) {
    const QString mid = dir_->path() + QStringLiteral("/a.mid");
    ASSERT_TRUE(fixtures::writeFile(mid, fixtures::midiBytes()));
    const QByteArray name = mid.toUtf8();
    const DWORD h = BASS_MIDI_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                               BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 44100);
    // The test is skipped only when MIDI is not available; any other failure to open fails it.
    if (!h && BASS_ErrorGetCode() == BASS_ERROR_NOTAVAIL)
        GTEST_SKIP() << "built without MIDI";
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    // 66150 frames are 1.5 s at 44100 Hz, and a stereo float frame takes 8 bytes.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(66150) * 8);
    const std::vector<float> all = fixtures::readAll(h);
    ASSERT_EQ(all.size(), size_t(66150) * 2);
    EXPECT_GT(*std::max_element(all.begin(), all.end()), 0.01f) << "the note is audible";
    // Frame 20000 is byte 160000 and sample 40000 in the interleaved buffer. The 2000 samples read
    // cover 1000 frames.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(20000) * 8, BASS_POS_BYTE));
    const std::vector<float> part = fixtures::readAll(h, 2000);
    EXPECT_EQ(maxDiff(part.data(), all.data() + 40000, 2000), 0.0f);
    BASS_StreamFree(h);
}

TEST_F(Decode, BadFilesGiveNoHandleAndAnErrorCode) {
    const QString d = dir_->path() + QLatin1Char('/');
    // The mp3 fixture's bytes are kept for the damaged-file case at the end.
    QByteArray mp3;
    {
        const auto it = std::find_if(files_->begin(), files_->end(),
                                     [](const auto& f) { return f.type == QLatin1String("mp3"); });
        ASSERT_NE(it, files_->end());
        QFile f(it->path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        mp3 = f.readAll();
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.mp3", QByteArray()},
        {"empty.flac", QByteArray()},
        {"garbage.ogg", QByteArray(5000, '\x5a')},
        {"header-only.flac", QByteArray("fLaC\0\0\0\x22", 8)},
        {"header-only.ogg", QByteArray("OggS\0\x02", 6) + QByteArray(30, '\0')},
        {"riff-only.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)},
        {"bad.mid", QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\xff\xff\xff\xff", 22)},
        {"truncated.opus", QByteArray("OggS", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = d + QLatin1String(c.name);
        ASSERT_TRUE(fixtures::writeFile(path, c.bytes));
        const QByteArray name = path.toUtf8();
        // Names ending in .mid go through the MIDI create call; all others go through open.
        DWORD h =
            path.endsWith(QLatin1String(".mid"))
                ? BASS_MIDI_StreamCreateFile(FALSE, name.constData(), 0, 0, BASS_STREAM_DECODE, 0)
                : open(path);
        EXPECT_EQ(h, 0u);
        EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
    }
    // A path that does not exist must fail with BASS_ERROR_FILEOPEN specifically.
    EXPECT_EQ(open(d + QStringLiteral("missing.mp3")), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

    // Damage in the middle: the stream opens and ends, it never hangs or crashes.
    QByteArray damaged = mp3;
    // XORs every seventh byte between one third and one half of the file with a fixed mask. The
    // header and the end stay intact.
    for (qsizetype i = damaged.size() / 3; i < damaged.size() / 2; i += 7)
        damaged[i] = char(damaged[i] ^ 0x5a);
    ASSERT_TRUE(fixtures::writeFile(d + QStringLiteral("damaged.mp3"), damaged));
    const DWORD h = open(d + QStringLiteral("damaged.mp3"));
    ASSERT_NE(h, 0u);
    const auto all = fixtures::readAll(h);
    EXPECT_GT(all.size(), 0u);
    // Half the length rounded down to a multiple of 4 bytes. For example, a length of 1000003
    // gives 125000 × 4 = 500000.
    ASSERT_TRUE(
        BASS_ChannelSetPosition(h, BASS_ChannelGetLength(h, BASS_POS_BYTE) / 8 * 4, BASS_POS_BYTE));
    BASS_StreamFree(h);
    // A second free of the same handle must fail and report BASS_ERROR_HANDLE.
    EXPECT_FALSE(BASS_StreamFree(h));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

} // namespace
