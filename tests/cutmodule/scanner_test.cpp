// The waveform scan: its columns against peaks computed from the ffmpeg command line's decode
// of the same file, the threaded scan against the one on the calling thread while the columns
// are read, a scan stopped half-way, and the tool's JSON.
#include "../audio/AudioFixtures.h"
#include "cutmodule/CutEditor.h"
#include "cutmodule/WaveformScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A title whose loudness changes along it, so that misplaced columns show.
bool makeSwell(const QString& wav, double seconds) {
    // Two channels, split by the bar: the left is a 440 Hz tone under a sin² swell that peaks at
    // 0.9 every 7 s (3.5 s, 10.5 s, 17.5 s), and the right is a 300 Hz tone that rises linearly
    // from 0 to 0.6 over the whole length.
    const QString expr = QStringLiteral("aevalsrc=0.9*sin(PI*t/7)*sin(PI*t/7)*sin(2*PI*440*t)|"
                                        "0.6*(t/%1)*sin(2*PI*300*t):s=44100:d=%1")
                             .arg(seconds);
    // True only when ffmpeg exits with 0; -y lets a rerun overwrite an existing file.
    return fixtures::run(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), expr, wav})
               .exitCode == 0;
}

// Expected column peaks, one vector per channel, indexed like the scanner's columns.
struct Peaks {
    std::vector<int32_t> left, right;
};

// Maps a float sample to the scanner's scale: the magnitude is capped at 1 and then rounded, so
// 1.0 gives 32768 and -0.5 gives 16384.
int32_t scaled(float v) {
    return int32_t(std::lround(std::min(std::fabs(v), 1.0f) * 32768.0f));
}

// The scan's rule on ffmpeg's samples: 20 ms measurements, the peak since the last written
// column goes to the column the stream has reached; the last partial measurement ends it.
Peaks expectedPeaks(const std::vector<float>& pcm, int channels, int rate, const WaveGeometry& g) {
    // Both vectors start at zero, so any column the walk never writes stays 0.
    Peaks p{std::vector<int32_t>(size_t(g.columns)), std::vector<int32_t>(size_t(g.columns))};
    // step is 20 ms of frames: 44100 / 50 = 882.
    const int64_t frames = int64_t(pcm.size()) / channels, step = rate / 50;
    int64_t pos = 0, position = 0;
    int32_t peakL = 0, peakR = 0;
    while (true) {
        // n falls below step only at the end: 20 s is 882000 frames, exactly 1000 full steps, so
        // the next n is 0 and the walk stops.
        const int64_t n = std::min(step, frames - pos);
        for (int64_t i = pos; i < pos + n; ++i) {
            peakL = std::max(peakL, scaled(pcm[size_t(i * channels)]));
            // For stereo the right sample is at offset 1; for mono, offset 0 reuses the left.
            peakR = std::max(peakR, scaled(pcm[size_t(i * channels + (channels > 1))]));
        }
        pos += n;
        // The last partial or empty measurement is never written to a column; it only ends the
        // walk.
        if (n < step)
            break;
        // Frames times channels times 2 gives the 16-bit byte position. For 20 s at a view width
        // of 300 (1200 columns, 2940 bytes each), the first step reaches 3528 bytes, which is
        // column 1.
        const int64_t cpos =
            std::clamp<int64_t>(pos * channels * 2 / g.bytesPerColumn, 0, g.columns - 1);
        // While no new column has been reached, the peaks keep growing and carry over into the
        // next column that gets written.
        if (cpos <= position)
            continue;
        p.left[size_t(cpos)] = peakL;
        p.right[size_t(cpos)] = peakR;
        if (cpos >= g.columns - 1)
            break;
        // Peaks reset only after a write, so each column holds the loudest sample since the
        // previous written column.
        peakL = peakR = 0;
        position = cpos;
    }
    return p;
}

struct ScannerTest : ::testing::Test {
    static QString dir() {
        static QTemporaryDir d;
        return d.path() + QLatin1Char('/');
    }
    static void SetUpTestSuite() {
        // Device 0 is the "No sound" device; a failed init is not asserted here.
        BASS_Init(0, 44100, 0, nullptr, nullptr);
        const QString wav = dir() + QStringLiteral("swell.wav");
        ASSERT_TRUE(makeSwell(wav, 20));
        // The flac and lame results go unchecked; the first test asserts that each file exists.
        fixtures::run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), wav,
                                               QStringLiteral("-o"), dir() + "swell.flac"});
        fixtures::run(QStringLiteral("lame"),
                      {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, dir() + "swell.mp3"});
    }
    static void TearDownTestSuite() { BASS_Free(); }

    // Scans the file into a view of viewWidth columns on the calling thread.
    static std::unique_ptr<WaveformScanner> scan(const QString& file, int viewWidth,
                                                 bool threaded) {
        // A failed open fails the test and returns null, so callers must check the pointer.
        const HSTREAM h = openCutStream(file);
        EXPECT_NE(h, 0u) << file.toStdString();
        if (!h)
            return nullptr;
        const WaveGeometry g =
            waveGeometry(int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE)), viewWidth);
        auto s = std::make_unique<WaveformScanner>(g);
        // Without a thread, the scan is complete when scanHere returns.
        if (!threaded) {
            s->scanHere(h);
            return s;
        }
        // The columns are read while the thread writes them; the sum only keeps the reads from
        // being idle.
        s->start(h);
        // Draw while it fills in, as the window's timer does.
        int64_t sum = 0;
        while (!s->finished())
            for (int64_t x = 0; x < g.columns; ++x)
                sum += s->left(x) + s->right(x);
        EXPECT_GE(sum, 0);
        return s;
    }
};

} // namespace

TEST_F(ScannerTest, ColumnsMatchPeaksOfFfmpegsDecode) {
    for (const char* name : {"swell.flac", "swell.mp3", "swell.wav"}) {
        const QString file = dir() + QLatin1String(name);
        ASSERT_TRUE(QFileInfo::exists(file)) << name;
        const auto s = scan(file, 300, false);
        ASSERT_TRUE(s);
        const std::vector<float> pcm = fixtures::ffmpegDecode(file);
        const WaveGeometry g =
            waveGeometry(int64_t(pcm.size()) * 2, 300); // 16-bit bytes of the decode
        ASSERT_EQ(g.columns, s->columns()) << name;
        const Peaks want = expectedPeaks(pcm, 2, 44100, g);
        int differing = 0, loud = 0;
        for (int64_t x = 0; x < g.columns; ++x) {
            // Lossy decoders may differ in the last bit of a float.
            if (std::abs(s->left(x) - want.left[size_t(x)]) > 1 ||
                std::abs(s->right(x) - want.right[size_t(x)]) > 1)
                ++differing;
            // Counts left columns above 10000, about 0.3 of full scale.
            loud += s->left(x) > 10000;
        }
        EXPECT_EQ(differing, 0) << name;
        EXPECT_GT(loud, g.columns / 4) << name; // the picture is not flat
    }
}

TEST_F(ScannerTest, ThreadedScanEqualsScanOnTheCallingThread) {
    const QString file = dir() + QStringLiteral("swell.flac");
    // Both scans use the same file and width, so every column must agree exactly, which shows that
    // the concurrent reads never change the result.
    const auto threaded = scan(file, 250, true);
    const auto here = scan(file, 250, false);
    ASSERT_TRUE(threaded && here);
    for (int64_t x = 0; x < here->columns(); ++x) {
        ASSERT_EQ(threaded->left(x), here->left(x)) << x;
        ASSERT_EQ(threaded->right(x), here->right(x)) << x;
    }
}

TEST_F(ScannerTest, StoppingHalfWayWaitsForTheThreadAndFreesTheStream) {
    const HSTREAM h = openCutStream(dir() + QStringLiteral("swell.flac"));
    ASSERT_NE(h, 0u);
    const WaveGeometry g = waveGeometry(int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE)), 4000);
    {
        WaveformScanner s(g);
        s.start(h);
        // stop is called at once, before the scan can finish, and must still leave finished()
        // true.
        s.stop();
        EXPECT_TRUE(s.finished());
        // Reading after the stop is safe and stays within the columns.
        EXPECT_EQ(s.left(-1), 0);
        EXPECT_EQ(s.right(g.columns), 0);
    }
    // Once the scanner is destroyed, BASS must report h as an invalid handle, meaning the scanner
    // freed it.
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(ScannerTest, ToolPrintsTheSameColumns) {
    const QString file = dir() + QStringLiteral("swell.mp3");
    const auto r = fixtures::run(
        testsupport::toolPath(),
        {QStringLiteral("waveform"), file, QStringLiteral("--columns"), QStringLiteral("700")});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonArray left = o[QStringLiteral("left")].toArray();
    ASSERT_EQ(left.size(), 700);
    const HSTREAM h = openCutStream(file);
    const int64_t length = int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE));
    // With --columns given, the width is not clamped: bytes per column is the byte length divided
    // by 700, rounded down.
    EXPECT_EQ(o[QStringLiteral("bytes_per_column")].toInteger(), length / 700);
    // The geometry is built directly, without waveGeometry's clamping, to match the tool's 700
    // columns.
    WaveformScanner s(WaveGeometry{700, length / 700});
    s.scanHere(h);
    for (int x = 0; x < 700; ++x)
        ASSERT_EQ(left[x].toInt(), s.left(x)) << x;
}

TEST_F(ScannerTest, ToolRefusesFilesWithoutAudio) {
    const QString empty = dir() + QStringLiteral("empty.mp3");
    const QString text = dir() + QStringLiteral("text.flac");
    fixtures::writeFile(empty, QByteArray());
    fixtures::writeFile(text, QByteArray("not audio at all, only words\n").repeated(100));
    // An empty file, a text file and a missing file each give exit code 1.
    for (const QString& f : {empty, text, dir() + QStringLiteral("missing.wav")}) {
        const auto r = fixtures::run(testsupport::toolPath(), {QStringLiteral("waveform"), f});
        EXPECT_EQ(r.exitCode, 1) << f.toStdString();
    }
    const auto bad = fixtures::run(testsupport::toolPath(),
                                   {QStringLiteral("waveform"), dir() + QStringLiteral("swell.wav"),
                                    QStringLiteral("--columns"), QStringLiteral("0")});
    // A column count of 0 is a bad argument, which gives 2, not the 1 used for unreadable input.
    EXPECT_EQ(bad.exitCode, 2);
}
