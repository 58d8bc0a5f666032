// Loudness normalisation: the reading of ffmpeg's text, the command lines, and whole runs on
// generated files whose result is measured again with ffmpeg.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/ConvertCommand.h"
#include "conversion/Normalizer.h"
#include "support/BatchSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

// The text must contain "max_volume:" (the space after it is optional), a number, then " dB" with
// the space. On failure db is still overwritten: it starts at 99 and every failing case expects 0.
TEST(NormalizeTextTest, ReadsMaxVolume) {
    const struct {
        const char* text;
        bool ok;
        double db;
    } cases[] = {
        {"[Parsed_volumedetect_0 @ 0x1] mean_volume: -20.1 dB\n"
         "[Parsed_volumedetect_0 @ 0x1] max_volume: -7.5 dB\n",
         true, -7.5},
        {"max_volume: 0.4 dB", true, 0.4},
        {"max_volume:-91 dB", true, -91.0},
        {"max_volume: -7.5dB", false, 0}, // no " dB"
        {"max_volume: abc dB", false, 0},
        {"mean_volume: -3.0 dB", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        double db = 99;
        EXPECT_EQ(ExtractMaxVolumeDb(QString::fromUtf8(c.text), db), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(db, c.db) << c.text;
    }
}

// A German locale writes "6,50": ffmpeg's filter would not read it.
TEST(NormalizeTextTest, FormatsWithPointWhateverTheLocale) {
    // Both Qt's default locale and the C numeric locale are switched to German. The result must
    // still use a point, exactly two decimals and a "dB" suffix, e.g. target -1 minus peak -7.5
    // gives "6.50dB". Both locales are reset at the end so later tests are unaffected.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatDb(-1.0 - -7.5, 2), "6.50dB");
    EXPECT_EQ(FormatDb(-1.0 - 0.4, 2), "-1.40dB");
    EXPECT_EQ(FormatDb(2.2, 2), "2.20dB");
    double db = 0;
    EXPECT_TRUE(ExtractMaxVolumeDb("max_volume: -7.5 dB", db));
    EXPECT_DOUBLE_EQ(db, -7.5);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(NormalizeTextTest, ReadsTheLoudnessSummary) {
    const QString text = "[Parsed_ebur128_0 @ 0x1] t: 0.4  TARGET:-23 LUFS  M: -30.1 S:-120.7  "
                         "I: -31.0 LUFS  LRA:   0.0 LU  FTPK: -9.2 dBFS  TPK: -9.2 dBFS\n"
                         "[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n"
                         "    I:         -21.3 LUFS\n    Threshold: -31.4 LUFS\n\n"
                         "  Loudness range:\n    LRA:         0.0 LU\n\n  True peak:\n"
                         "    Peak:       -3.8 dBFS\n";
    LoudnessReading r;
    ASSERT_TRUE(ExtractLoudness(text, r));
    EXPECT_DOUBLE_EQ(r.integratedLufs, -21.3);
    EXPECT_DOUBLE_EQ(r.truePeakDb, -3.8);
    EXPECT_FALSE(ExtractLoudness(text.left(text.indexOf("Summary")), r));
}

TEST(NormalizeCommandTest, BuildsTheArgumentLists) {
    // Each path is a single list element with its quotes left as they are. The codec follows the
    // extension: .mp3 gets libmp3lame at 320k plus the given -ar.
    EXPECT_EQ(
        gainArguments("/a/x \"y\".mp3", 6.5, "/o/x \"y\".mp3", 48000),
        QStringList({"-y"}) + ffmpegInputOptions() +
            QStringList({"-i", "/a/x \"y\".mp3", "-af", "volume=6.50dB", "-map_metadata", "0",
                         "-ar", "48000", "-c:a", "libmp3lame", "-b:a", "320k", "/o/x \"y\".mp3"}));
    // An upper-case .FLAC still selects flac at compression level 8, and this list carries no -ar
    // even though a rate is passed.
    EXPECT_EQ(gainArguments("/a/b.FLAC", -1.4, "/o/b.FLAC", 44100),
              QStringList({"-y"}) + ffmpegInputOptions() +
                  QStringList({"-i", "/a/b.FLAC", "-af", "volume=-1.40dB", "-map_metadata", "0",
                               "-c:a", "flac", "-compression_level", "8", "/o/b.FLAC"}));
    const QStringList m = measureArguments("/a/b.mp3", NormalizeSettings::Peak);
    // The measurement decodes to the null muxer; the element before "-f null -" holds the
    // volumedetect filter.
    EXPECT_TRUE(m.join(' ').endsWith("-f null -")) << m.join(' ').toStdString();
    EXPECT_TRUE(m.last(4).first().contains("volumedetect"));
}

class NormalizerTest : public ::testing::Test {
protected:
    // The core application is created once for the whole suite.
    static void SetUpTestSuite() { testsupport::coreApp(); }
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        testsupport::useBuildFfmpeg();
        src_ = home_.path() + "src/";
        out_ = home_.path() + "normalized/";
        ASSERT_TRUE(QDir().mkpath(src_));
        Language = 1;
        n_.settings.ffmpeg = prgffmpeg;
        n_.outputFolder = out_;
        n_.tagTransfer = {};
        // done_ collects outcomes in the order titleDone reports them.
        n_.ui.titleDone = [this](const NormalizeOutcome& o) { done_ << o; };
    }

    // A sine whose peak is peakDb (above 0 it clips where the format cannot hold it).
    QString makeSource(const QString& name, double peakDb, const QStringList& codec = {}) {
        const QString path = src_ + name;
        // The amplitude is 10^(peakDb/20), e.g. -7.5 dB gives about 0.4217. The two channels carry
        // 440 and 660 Hz for 3 s at 44.1 kHz, and with no codec options ffmpeg chooses one from
        // the extension.
        const double amp = std::pow(10.0, peakDb / 20.0);
        QStringList args = {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            QString("aevalsrc=%1*sin(2*PI*440*t)|%1*sin(2*PI*660*t):s=44100:d=3")
                                .arg(amp, 0, 'f', 6)};
        args << codec << path;
        EXPECT_EQ(run("ffmpeg", args).exitCode, 0);
        return path;
    }

    // The signal is lowered 20 dB, measured, and 20 dB is added back, so a 0.4 dB clipping peak
    // reads as about 0.4.
    static double measuredPeak(const QString& path) {
        // Lowered first so a peak above full scale is not read as 0 dB.
        const auto r = run("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-af",
                                      "volume=-20dB,volumedetect", "-f", "null", "-"});
        double db = 0;
        EXPECT_TRUE(ExtractMaxVolumeDb(QString::fromUtf8(r.err), db)) << r.err.toStdString();
        return db + 20;
    }

    static double measuredLoudness(const QString& path) {
        const auto r = run("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-af",
                                      "ebur128=peak=true", "-f", "null", "-"});
        LoudnessReading l;
        EXPECT_TRUE(ExtractLoudness(QString::fromUtf8(r.err), l)) << r.err.toStdString();
        return l.integratedLufs;
    }

    // Ticks apply to the first ticks.size() rows; later rows keep whatever addPath gave them.
    void normalize(const QStringList& paths, QList<bool> ticks = {}) {
        for (int i = 0; i < paths.size(); ++i) {
            rows_.addPath(paths[i]);
            if (i < ticks.size())
                rows_.setChecked(i, ticks[i]);
        }
        ASSERT_TRUE(n_.normalize_audiofileClick(rows_));
    }

    testsupport::ScratchHome home_;
    QString src_, out_;
    Normalizer n_;
    ConvertRowList rows_;
    QList<NormalizeOutcome> done_;
};

TEST_F(NormalizerTest, BringsThePeakToMinusOneDb) {
    const QStringList mp3 = {"-c:a", "libmp3lame", "-b:a", "192k"};
    const QStringList flac = {"-c:a", "flac", "-sample_fmt", "s16"};
    const QStringList sources = {
        makeSource("quiet.mp3", -7.5, mp3), makeSource("clipping.mp3", 0.4, mp3),
        makeSource("quiet.flac", -7.5, flac), makeSource("clipping.flac", 0.4, flac)};
    // Two jobs run at once, yet outcomes must still arrive in row order.
    n_.jobs = 2;
    normalize(sources);
    ASSERT_EQ(done_.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const NormalizeOutcome& o = done_[i];
        EXPECT_EQ(o.source, sources[i]) << "results come in playlist order";
        ASSERT_TRUE(o.ok()) << o.source.toStdString() << " reason " << o.reason;
        EXPECT_EQ(o.target, out_ + QFileInfo(sources[i]).fileName());
        EXPECT_NEAR(measuredPeak(o.target), -1.0, 0.1) << o.target.toStdString();
        EXPECT_FALSE(rows_.checked(i));
    }
    // The quiet FLAC needs -1 - (-7.5) = 6.5 dB of gain.
    EXPECT_NEAR(done_[2].gainDb, 6.5, 0.05);
    EXPECT_FALSE(QFile::exists(out_ + "log.txt")) << "nothing to log";
    // A completed run leaves no hidden .vaskelo-part file in the output folder.
    EXPECT_TRUE(QDir(out_).entryList(QDir::Files | QDir::Hidden).filter(".vaskelo-part").isEmpty());
}

// The Part's reasons go into log.txt; a WAV row is neither processed nor unticked.
TEST_F(NormalizerTest, LogsWhatWasNotNormalised) {
    // A source already at -1 dB peak needs no correction: no output file, yet its row is unticked.
    const QString atTarget =
        makeSource("already.flac", -1.0, {"-c:a", "flac", "-sample_fmt", "s16"});
    const QString wav = makeSource("plain.wav", -7.5);
    const QString broken = src_ + "kaputt \"$x\".mp3";
    ASSERT_TRUE(testsupport::writeFile(broken, "not audio at all"));
    // A log from an earlier run is replaced.
    ASSERT_TRUE(QDir().mkpath(out_));
    ASSERT_TRUE(testsupport::writeFile(out_ + "log.txt", "old\n"));
    QString message;
    n_.ui.finished = [&message](const QString& m) { message = m; };
    normalize({atTarget, wav, broken});

    ASSERT_EQ(done_.size(), 3);
    EXPECT_EQ(done_[0].reason, NormalizeOutcome::NoCorrection);
    EXPECT_FALSE(QFile::exists(out_ + "already.flac"));
    EXPECT_FALSE(rows_.checked(0));
    // The WAV row is reported but stays ticked and is left out of the log. The log lists only the
    // other two reasons and replaces the old "old" content.
    EXPECT_EQ(done_[1].reason, NormalizeOutcome::NotNormalizable);
    EXPECT_TRUE(rows_.checked(1));
    EXPECT_EQ(done_[2].reason, NormalizeOutcome::MeasureNotStarted);
    EXPECT_FALSE(rows_.checked(2));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(out_ + "log.txt")),
              QString::fromUtf8("already.flac  (keine Korrektur nötig)\n"
                                "kaputt \"$x\".mp3  (ffmpeg volumedetect konnte nicht gestartet "
                                "werden)\n"));
    // With Language 1 the closing message starts with "fertig" and names the log's path.
    EXPECT_TRUE(message.contains(out_ + "log.txt")) << message.toStdString();
    EXPECT_TRUE(message.startsWith("fertig")) << message.toStdString();
}

TEST_F(NormalizerTest, ReachesTheLoudnessTarget) {
    const QString src = makeSource("speech.flac", -20, {"-c:a", "flac", "-sample_fmt", "s16"});
    const QString mp3 = makeSource("speech.mp3", -6, {"-c:a", "libmp3lame"});
    // In R128 mode each result must land within 0.5 LU of -16 LUFS while its peak stays at or
    // below -0.9 dB.
    n_.settings.mode = NormalizeSettings::R128;
    n_.settings.targetLufs = -16;
    normalize({src, mp3});
    ASSERT_EQ(done_.size(), 2);
    for (const NormalizeOutcome& o : done_) {
        ASSERT_TRUE(o.ok()) << o.reason;
        EXPECT_NEAR(measuredLoudness(o.target), -16.0, 0.5) << o.target.toStdString();
        EXPECT_LE(measuredPeak(o.target), -0.9);
    }
}

// Stop while the second title starts: the titles already running finish, the rest stay
// ticked, whether one or two run at once.
TEST_F(NormalizerTest, CancelStopsAfterTheRunningTitles) {
    QStringList sources;
    for (int i = 0; i < 4; ++i)
        sources << makeSource(QString("t%1.flac").arg(i), -10, {"-c:a", "flac"});
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        done_.clear();
        // Rows, outcomes and the output folder are reset so each job count starts from the same
        // state.
        rows_ = ConvertRowList();
        QDir(out_).removeRecursively();
        n_.jobs = jobs;
        // Cancelling as row 1 starts lets rows 0 and 1 finish. Rows 2 and 3 stay ticked and t2 is
        // never written, with one job or with two.
        n_.ui.titleStarted = [this](int row) {
            if (row == 1)
                n_.requestCancel();
        };
        normalize(sources);
        ASSERT_EQ(done_.size(), 2);
        EXPECT_FALSE(rows_.checked(0));
        EXPECT_FALSE(rows_.checked(1));
        EXPECT_TRUE(rows_.checked(2));
        EXPECT_TRUE(rows_.checked(3));
        EXPECT_TRUE(QFile::exists(out_ + "t1.flac"));
        EXPECT_FALSE(QFile::exists(out_ + "t2.flac"));
    }
}

// One job or several: the same files, byte for byte.
TEST_F(NormalizerTest, ParallelWritesTheSameBytes) {
    QStringList sources;
    for (int i = 0; i < 4; ++i)
        sources << makeSource(QString("p%1.mp3").arg(i), -3 - i, {"-c:a", "libmp3lame"});
    n_.jobs = 1;
    normalize(sources);
    QList<QByteArray> sequential;
    for (const QString& s : sources)
        sequential << testsupport::fileSha256(out_ + QFileInfo(s).fileName());
    // The first run unticked every row, so all are ticked again. The three-job run then rewrites
    // the same output names, which must hash the same as the one-job run.
    for (int i = 0; i < rows_.count(); ++i)
        rows_.setChecked(i, true);
    n_.jobs = 3;
    ASSERT_TRUE(n_.normalize_audiofileClick(rows_));
    for (int i = 0; i < sources.size(); ++i)
        EXPECT_EQ(testsupport::fileSha256(out_ + QFileInfo(sources[i]).fileName()), sequential[i]);
}

} // namespace
