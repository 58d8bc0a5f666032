// The MP3 merge on generated files: missing parts, parts with ID3v2 tags and covers at 44.1
// and 48 kHz, the merged file's tag, and a failed ffmpeg run that must write nothing.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/Mp3Merge.h"
#include "support/BatchSupport.h"
#include "support/TestSupport.h"
#include "tags/MpegTagFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

class Mp3MergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        testsupport::useBuildFfmpeg();
        dir_ = home_.path();
        Language = 1;
        settings_.sampRate = "44100";
        settings_.mp3Bitrate = "128";
    }

    // An MP3 with an ID3v2 tag (title, artist, album, a cover) at the given rate.
    QString makePart(const QString& name, double seconds, int rate) {
        const QString cover = dir_ + "cover.png";
        if (!QFile::exists(cover)) {
            EXPECT_EQ(run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     "color=c=blue:s=16x16", "-frames:v", "1", cover})
                          .exitCode,
                      0);
        }
        const QString path = dir_ + name;
        const auto r =
            run("ffmpeg",
                {"-v",
                 "error",
                 "-y",
                 "-f",
                 "lavfi",
                 "-i",
                 QString("sine=frequency=500:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                 "-i",
                 cover,
                 "-map",
                 "0:a",
                 "-map",
                 "1:v",
                 "-c:a",
                 "libmp3lame",
                 "-c:v",
                 "png",
                 "-disposition:v",
                 "attached_pic",
                 "-id3v2_version",
                 "3",
                 "-metadata",
                 "title=Teil " + name,
                 "-metadata",
                 "artist=Wer",
                 "-metadata",
                 "album=Album",
                 "-metadata",
                 "date=1999",
                 path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }

    // The decoded length in seconds and whether ffmpeg decoded it without a complaint.
    static double decodedSeconds(const QString& path, int rate, QByteArray* errors) {
        const auto r = run("ffmpeg", {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar",
                                      QString::number(rate), "-"});
        *errors = r.err;
        return double(r.out.size()) / 2.0 / rate;
    }

    testsupport::ScratchHome home_;
    QString dir_;
    ConvertSettings settings_;
};

TEST_F(Mp3MergeTest, JoinsTaggedPartsAtTwoRatesIntoOneValidFile) {
    const QStringList parts = {makePart("a.mp3", 2.0, 44100), makePart("b.mp3", 1.5, 48000),
                               makePart("c.mp3", 1.0, 44100)};
    const QString target = dir_ + "out/merged \"$1\".mp3";
    MergeResult r = mergeMp3Files(parts, target, settings_, prgffmpeg);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QByteArray errors;
    const double seconds = decodedSeconds(target, 44100, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // The sum of the parts, within one MP3 frame (1152 samples) per part.
    EXPECT_NEAR(seconds, 4.5, 3 * 1152.0 / 44100);
    EXPECT_NEAR(r.seconds, 4.5, 3 * 1152.0 / 44100);
    const auto probe = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                       "stream=sample_rate,codec_name", "-of", "csv=p=0", target});
    EXPECT_EQ(QString::fromUtf8(probe.out).trimmed(), "mp3,44100");
    EXPECT_TRUE(
        QDir(dir_ + "out").entryList(QDir::Hidden | QDir::Files).filter(".vaskelo").isEmpty());
}

TEST_F(Mp3MergeTest, LeavesOutAMissingPart) {
    const QStringList parts = {makePart("a.mp3", 1.0, 44100), dir_ + "gone.mp3",
                               makePart("c.mp3", 1.0, 44100)};
    MergeResult r = mergeMp3Files(parts, dir_ + "m.mp3", settings_, prgffmpeg);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.merged, QStringList({parts[0], parts[2]}));
    QByteArray errors;
    EXPECT_NEAR(decodedSeconds(dir_ + "m.mp3", 44100, &errors), 2.0, 2 * 1152.0 / 44100);
}

// The tag of the given file with the title of a merged file; the fields that name one
// title are cleared, the cover stays. mutagen reads what we wrote.
TEST_F(Mp3MergeTest, WritesTheMergedTag) {
    const QStringList parts = {makePart("a.mp3", 1.0, 44100), makePart("b.mp3", 1.0, 44100)};
    MergeResult r = mergeMp3Files(parts, dir_ + "m.mp3", settings_, prgffmpeg);
    ASSERT_TRUE(r.ok);
    writeMergedTag(r, parts[1]);
    ASSERT_TRUE(r.tagWritten) << r.message.toStdString();
    const QString seen = testsupport::python3(
        "import sys, mutagen.id3 as i\n"
        "t = i.ID3(sys.argv[1])\n"
        "print(t['TIT2'].text[0], '|', ','.join(sorted(k[:4] for k in t.keys())))\n",
        {dir_ + "m.mp3"});
    EXPECT_EQ(seen, QString::fromUtf8("zusammengefügte mp3-Datei | APIC,TIT2,TSSE"))
        << seen.toStdString();
}

TEST_F(Mp3MergeTest, AFailedRunWritesNothing) {
    const QString junk = dir_ + "junk.mp3";
    ASSERT_TRUE(testsupport::writeFile(junk, "no audio here"));
    // An earlier file under the target's name survives a failed merge.
    ASSERT_TRUE(testsupport::writeFile(dir_ + "m.mp3", "earlier"));
    MergeResult r = mergeMp3Files({junk}, dir_ + "m.mp3", settings_, prgffmpeg);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    writeMergedTag(r, junk);
    EXPECT_FALSE(r.tagWritten);
    EXPECT_EQ(testsupport::readFile(dir_ + "m.mp3"), "earlier");
    EXPECT_TRUE(QDir(dir_).entryList(QDir::Hidden | QDir::Files).filter(".vaskelo").isEmpty());

    r = mergeMp3Files({dir_ + "gone1.mp3", dir_ + "gone2.mp3"}, dir_ + "n.mp3", settings_,
                      prgffmpeg);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, tx(Tx::MergeNoSources));
    EXPECT_FALSE(QFile::exists(dir_ + "n.mp3"));
}

} // namespace
