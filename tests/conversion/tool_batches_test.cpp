// vaskelo-tool normalize, merge, copy-to and convert --jobs end to end on generated files.
#include "support/BatchSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

using testsupport::jsonLines;

// Fixture for the tool's batch commands: each test gets its own scratch home with an "in/" folder
// where the source files are generated, and SetUp stops the test if that home could not be made.
class ToolBatchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        in_ = home_.path() + "in/";
        ASSERT_TRUE(QDir().mkpath(in_));
    }
    testsupport::ScratchHome home_;
    QString in_;
};

TEST_F(ToolBatchesTest, NormalizePrintsOneLinePerFile) {
    ASSERT_TRUE(testsupport::makeTone(in_ + "a.flac", 1.0));
    // A name with double quotes and a dollar sign, which a shell would reinterpret, must come back
    // unchanged as the reported source.
    ASSERT_TRUE(testsupport::makeTone(in_ + "b \"$c\".mp3", 1.0));
    // The WAV source is expected to fail later with "not an MP3 or FLAC file", because normalize
    // accepts only those two formats.
    ASSERT_TRUE(testsupport::makeTone(in_ + "c.wav", 0.5));
    const QString to = home_.path() + "norm";
    const auto r = run(testsupport::toolPath(), {"normalize", in_ + "a.flac", in_ + "b \"$c\".mp3",
                                                 in_ + "c.wav", "--to", to, "--jobs", "2"});
    // Although two jobs run at once, the report lines are checked in the order the files were
    // given.
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(lines[0]["source"].toString(), in_ + "a.flac");
    EXPECT_EQ(lines[0]["target"].toString(), to + "/a.flac");
    EXPECT_TRUE(lines[0]["ok"].toBool());
    // The gain lifts the source's own peak, as ffmpeg reads it, to -1 dB.
    const auto peak = run("ffmpeg", {"-hide_banner", "-nostats", "-i", in_ + "a.flac", "-af",
                                     "volumedetect", "-f", "null", "-"});
    const QString text = QString::fromUtf8(peak.err);
    // "max_volume:" is 11 characters long, so at points just past the colon; the text up to " dB"
    // is the source peak, e.g. "max_volume: -3.0 dB" gives -3.0 and an expected gain of 2.0.
    const int at = text.indexOf("max_volume:") + 11;
    const double sourcePeak = text.mid(at, text.indexOf(" dB", at) - at).trimmed().toDouble();
    EXPECT_NEAR(lines[0]["gain_db"].toDouble(), -1.0 - sourcePeak, 0.051);
    EXPECT_TRUE(lines[1]["ok"].toBool());
    EXPECT_FALSE(lines[2]["ok"].toBool());
    EXPECT_EQ(lines[2]["reason"].toString(), "not an MP3 or FLAC file");
    // One failed file makes the exit status 1 even though the other two were normalized.
    EXPECT_EQ(r.exitCode, 1);

    // A job count of 0 and an unknown mode are usage errors with status 2, distinct from the 1 for
    // a file that failed.
    EXPECT_EQ(run(testsupport::toolPath(), {"normalize", in_ + "a.flac", "--jobs", "0"}).exitCode,
              2);
    EXPECT_EQ(run(testsupport::toolPath(), {"normalize", in_ + "a.flac", "--mode", "rms"}).exitCode,
              2);
}

TEST_F(ToolBatchesTest, MergePrintsTargetAndSeconds) {
    // The two sources have different sample rates, so merge must join 44100 Hz and 48000 Hz audio.
    ASSERT_TRUE(testsupport::makeTone(in_ + "1.mp3", 1.0, 440, 44100));
    ASSERT_TRUE(testsupport::makeTone(in_ + "2.mp3", 2.0, 440, 48000));
    const QString out = home_.path() + "merged.mp3";
    auto r = run(testsupport::toolPath(),
                 {"merge", out, in_ + "1.mp3", in_ + "gone.mp3", in_ + "2.mp3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]["target"].toString(), out);
    EXPECT_NEAR(lines[0]["seconds"].toDouble(), 3.0, 0.1);
    EXPECT_EQ(lines[0]["merged"].toArray().size(), 2);

    // With only a missing source there is nothing to merge: status 1, an error line, and no target
    // file left behind.
    r = run(testsupport::toolPath(), {"merge", home_.path() + "none.mp3", in_ + "gone.mp3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(jsonLines(r.out).value(0)["error"].toString().isEmpty());
    EXPECT_FALSE(QFile::exists(home_.path() + "none.mp3"));
}

TEST_F(ToolBatchesTest, CopyToPrintsSourceAndTarget) {
    // The source holds only the byte "x", so copy-to succeeds here without the file being real
    // audio.
    ASSERT_TRUE(testsupport::writeFile(in_ + "x.mp3", "x"));
    const QString stick = home_.path() + "stick";
    // --numbers prefixes each target name with its two-digit position, giving "01 - x.mp3" for the
    // first file.
    const auto r = run(testsupport::toolPath(), {"copy-to", stick, in_ + "x.mp3", "--numbers"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]["source"].toString(), in_ + "x.mp3");
    EXPECT_EQ(lines[0]["target"].toString(), stick + "/01 - x.mp3");
}

// Several files at once give the same bytes as one after another.
TEST_F(ToolBatchesTest, ParallelConversionGivesTheSameBytes) {
    QStringList files;
    // Five tones alternating WAV (even i) and FLAC (odd i), each with its own length and pitch,
    // from 1.0 s at 300 Hz up to 2.2 s at 700 Hz, so no two sources are alike.
    for (int i = 0; i < 5; ++i) {
        files << in_ + QString("t%1.%2").arg(i).arg(i % 2 ? "flac" : "wav");
        ASSERT_TRUE(testsupport::makeTone(files.last(), 1.0 + i * 0.3, 300 + 100 * i));
    }
    for (const char* format : {"mp3", "flac"}) {
        const QString one = home_.path() + "one-" + format;
        const QString many = home_.path() + "many-" + format;
        // The same files are converted once with one job into one-<format> and once with three
        // jobs into many-<format>.
        auto r = run(testsupport::toolPath(), QStringList{"convert", format} + files +
                                                  QStringList{"--to", one, "--jobs", "1"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto sequential = jsonLines(r.out);
        r = run(testsupport::toolPath(),
                QStringList{"convert", format} + files + QStringList{"--to", many, "--jobs", "3"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto parallel = jsonLines(r.out);
        ASSERT_EQ(parallel.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_EQ(parallel[i]["source"].toString(), files[i]) << "reported in list order";
            const QString name = QFileInfo(parallel[i]["target"].toString()).fileName();
            EXPECT_EQ(name, QFileInfo(sequential[i]["target"].toString()).fileName());
            // The SHA-256 of each pair must match, so converting in parallel has to give byte for
            // byte what a single job gives.
            EXPECT_EQ(testsupport::fileSha256(many + "/" + name),
                      testsupport::fileSha256(one + "/" + name))
                << name.toStdString();
        }
    }
}

} // namespace
