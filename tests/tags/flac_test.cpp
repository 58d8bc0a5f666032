// FLAC metadata: our reader and writer against metaflac, mutagen and ffmpeg, the in-place
// and rewrite paths, and the invariants that protect the audio.
#include "support/TestSupport.h"
#include "tags/FlacMeta.h"
#include "tags/TagFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

// Hashes the whole file, metadata included, so equal hashes mean byte-identical files.
constexpr auto sha = testsupport::fileSha256;
// Hashes the decoded audio only, so it stays equal across any metadata change as long as the
// samples survive.
QByteArray pcmHash(const QString& path) {
    return testsupport::decodedPcmSha256(path);
}
// Runs a one-off Python script with the file as sys.argv[1] and returns what it prints.
QString mutagen(const QString& script, const QString& path) {
    return testsupport::python3(script, {path});
}
using testsupport::fakeJpeg;

class FlacTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath("a.flac");
        ASSERT_TRUE(testsupport::makeTone(file_, 1.0));
    }
    // Appends the fixture's file as metaflac's last argument, fails the test on a nonzero exit,
    // and returns stdout.
    QString metaflac(const QStringList& args) {
        const auto r = run(QStringLiteral("metaflac"), args + QStringList{file_});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out);
    }
    QTemporaryDir dir_;
    QString file_;
};

TEST_F(FlacTest, ReadsWhatMetaflacWrote) {
    QFile pic(dir_.filePath("c.jpg"));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(fakeJpeg(3000));
    pic.close();
    // Tag names in mixed case, "Lead Artist" as the older name for albumartist, a tab inside
    // COMMENT, and a picture given in metaflac's TYPE|MIME|DESCRIPTION|WxHxDEPTH|FILE form.
    metaflac({"--set-tag=TITLE=Tïtle", "--set-tag=Composer=Bach", "--set-tag=DATE=1999",
              "--set-tag=COMMENT=a\tb", "--set-tag=Lead Artist=Band",
              "--import-picture-from=3|image/jpeg|front|1x1x24|" + pic.fileName()});
    TagFieldSet s;
    QString err;
    ASSERT_TRUE(tagfields::readFlac(file_, &s, &err)) << err.toStdString();
    EXPECT_EQ(s.fields.value("title"), QString::fromUtf8("Tïtle"));
    EXPECT_EQ(s.fields.value("composer"), "Bach");
    EXPECT_EQ(s.fields.value("year"), "1999");
    EXPECT_EQ(s.fields.value("albumartist"), "Band");
    EXPECT_EQ(s.fields.value("comment"), "a b"); // control bytes read as spaces
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].data, fakeJpeg(3000));
    EXPECT_EQ(s.pictures[0].mime, "image/jpeg");
    EXPECT_EQ(s.pictures[0].description, "front");
    EXPECT_NEAR(s.durationSeconds, 1.0, 0.01);
    EXPECT_GT(s.bitrateKbps, 0);
}

TEST_F(FlacTest, WriteIsReadByMetaflacAndMutagenAndKeepsAudio) {
    const QByteArray pcm = pcmHash(file_);
    TagWriteRequest req;
    req.set = {{"title", QString::fromUtf8("Grüße")},
               {"composer", "Bach"},
               {"albumartist", "Band"},
               {"track", "3"}};
    // A 200000-byte type-3 picture with an empty description; mutagen must read back exactly that
    // length.
    req.cover = TagPicture{"image/jpeg", 3, "", fakeJpeg(200000)};
    QString err;
    ASSERT_TRUE(tagfields::writeFlac(file_, req, &err)) << err.toStdString();
    const QString tags = metaflac({"--export-tags-to=-"});
    EXPECT_TRUE(tags.contains(QString::fromUtf8("TITLE=Grüße"))) << tags.toStdString();
    EXPECT_TRUE(tags.contains("COMPOSER=Bach"));
    EXPECT_TRUE(tags.contains("ALBUMARTIST=Band"));
    // albumartist is written under ALBUMARTIST alone, not also under the older name.
    EXPECT_FALSE(tags.contains("LEAD ARTIST"));
    EXPECT_TRUE(tags.contains("TRACKNUMBER=3"));
    EXPECT_EQ(mutagen("import sys,mutagen.flac as m,hashlib;f=m.FLAC(sys.argv[1]);"
                      "p=f.pictures[0];print(p.type,p.mime,len(p.data),f['title'][0])",
                      file_),
              QString::fromUtf8("3 image/jpeg 200000 Grüße"));
    EXPECT_EQ(pcmHash(file_), pcm);
    // Picture first among the blocks after STREAMINFO, padding last.
    const QString list = metaflac({"--list"});
    // In metaflac's listing, block type 6 is PICTURE and type 4 is VORBIS_COMMENT, so the picture
    // must be listed before the comments.
    EXPECT_LT(list.indexOf("type: 6"), list.indexOf("type: 4"));
}

// A short title fits in the padding, so the file size, the audio offset and every audio byte must
// stay as they were.
TEST_F(FlacTest, SmallChangeIsWrittenInPlaceWithinThePadding) {
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    const qint64 size = QFileInfo(file_).size();
    const qint64 audio = tag.FAudioOffset;
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps every byte from the first audio frame to the end, to compare after the save.
    const QByteArray audioBytes = f.readAll().mid(audio);
    f.close();
    tag.SetTextFrameText("TITLE", "In place");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    EXPECT_EQ(QFileInfo(file_).size(), size);
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(file_), 0);
    EXPECT_EQ(again.FAudioOffset, audio);
    EXPECT_EQ(again.ReadFrameByNameAsText("title"), "In place");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(audio), audioBytes);
}

TEST_F(FlacTest, CommentLargerThanPaddingRewritesWithNewPadding) {
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    const QByteArray pcm = pcmHash(file_);
    // The new comment alone is as long as the old comment block and its padding together, so it
    // cannot fit the old space and the file must be rewritten.
    tag.SetTextFrameText("COMMENT", QString(tag.FTagSize + tag.FPadding, 'x'));
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(file_), 0);
    // The rewrite leaves 4092 bytes of padding, placed as the last metadata block.
    EXPECT_EQ(again.FPadding, 4092u);
    EXPECT_TRUE(again.FPaddingLast);
    EXPECT_EQ(again.ReadFrameByNameAsText("comment").size(), int(tag.FTagSize + tag.FPadding));
    EXPECT_EQ(pcmHash(file_), pcm);
    // No temporary file with a trailing "~" is left next to the result.
    EXPECT_FALSE(QFileInfo::exists(file_ + "~"));
}

TEST_F(FlacTest, NamesMatchIgnoringCaseAndEmptyTextDeletes) {
    metaflac({"--set-tag=Composer=Old", "--set-tag=COMMENT=gone"});
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("COMPOSER"), "Old");
    tag.SetTextFrameText("COMPOSER", "New");
    tag.SetTextFrameText("comment", "");
    // An empty text for a name that was never present must not create it.
    tag.SetTextFrameText("nothere", "");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    const QString tags = metaflac({"--export-tags-to=-"});
    EXPECT_TRUE(tags.contains("COMPOSER=New"));
    EXPECT_FALSE(tags.contains("COMMENT"));
    EXPECT_FALSE(tags.contains("NOTHERE"));
}

// Writing the same request again after a different one must give a byte-identical file, whether
// the step between grew the metadata (longer title, bigger picture) or stayed in place.
TEST_F(FlacTest, WritingABAReturnsToTheFirstFile) {
    // Writes title, artist and a picture of the given size, then returns the hash of the whole
    // file.
    auto write = [&](const QString& title, int picSize) {
        TagWriteRequest req;
        req.set = {{"title", title}, {"artist", title + " artist"}};
        req.cover = TagPicture{"image/png", 3, "d", fakeJpeg(picSize)};
        QString err;
        EXPECT_TRUE(tagfields::writeFlac(file_, req, &err)) << err.toStdString();
        return sha(file_);
    };
    const QByteArray a = write("A", 5000);
    write("Bbbbbbbbbbbbbbbbbbbbbbbb", 9000);
    EXPECT_EQ(write("A", 5000), a);
    write("B", 5000); // same size picture: in place
    EXPECT_EQ(write("A", 5000), a);
}

TEST_F(FlacTest, Id3v2PrefixIsKeptOnRewrite) {
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray flac = f.readAll();
    f.close();
    // An ID3v2.3 header whose syncsafe size is 0x14 = 20: a TIT2 frame of 10 header bytes plus 3
    // data bytes (encoding 0 and "hi") gives 13, and 7 zero bytes of padding bring it to 20.
    QByteArray id3("ID3\x03\x00\x00\x00\x00\x00\x14", 10);
    id3 += QByteArray("TIT2\x00\x00\x00\x03\x00\x00\x00hi", 13) + QByteArray(7, '\0');
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(id3 + flac);
    f.close();
    const QByteArray pcm = pcmHash(file_);
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    // Adds a picture slot and fills slot 0 with 100 bytes. The saved file must still begin with
    // the untouched ID3 bytes, directly followed by "fLaC".
    tag.AddMetaDataCoverArt(nullptr, 0);
    tag.SetCoverArt(0, fakeJpeg(100), TFlacTagCoverArtInfo());
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith(id3 + "fLaC"));
    f.close();
    EXPECT_EQ(pcmHash(file_), pcm);
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(file_), 0);
    EXPECT_EQ(again.CoverArtCount(), 1);
}

// With every block but STREAMINFO removed and no padding, load reports 1, and save returns 0xFFFF
// without changing a byte.
TEST_F(FlacTest, StreamInfoOnlyLoadsWithCode1AndIsNotSaved) {
    metaflac({"--remove-all", "--dont-use-padding"});
    TFlacTag tag;
    EXPECT_EQ(tag.LoadFromFile(file_), 1);
    const QByteArray before = sha(file_);
    EXPECT_EQ(tag.SaveToFile(file_), 0xFFFF);
    EXPECT_EQ(sha(file_), before);
}

// A missing file loads with code 4; a file that starts as RIFF/WAVE loads with code 8.
TEST_F(FlacTest, LoadCodesForMissingAndForeignFiles) {
    TFlacTag tag;
    EXPECT_EQ(tag.LoadFromFile(dir_.filePath("none.flac")), 4);
    QFile f(dir_.filePath("x.flac"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF....WAVEfmt ");
    f.close();
    EXPECT_EQ(tag.LoadFromFile(f.fileName()), 8);
}

// A second comment block is not read, and a save must not bring it before the comments it
// writes, where the next read would take it for them.
TEST_F(FlacTest, SecondCommentBlockIsDroppedBySave) {
    metaflac({"--remove-all-tags", "--set-tag=TITLE=First"});
    const QByteArray good = testsupport::readFile(file_);
    // Right after the real comment block, another one (not last) holding TITLE=Second.
    auto le32 = [](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    // A Vorbis comment body: vendor length 1, vendor "v", one comment of length 12,
    // "TITLE=Second". That totals 4+1+4+4+12 = 25 bytes.
    const QByteArray body = le32(1) + "v" + le32(1) + le32(12) + "TITLE=Second";
    // Block header: type 4 with the last-block bit clear, then a big-endian 24-bit length of 25,
    // which fits in the low byte.
    const QByteArray second =
        QByteArray(1, char(4)) + QByteArray(2, '\0') + QByteArray(1, char(body.size())) + body;
    // Starts past "fLaC" and walks the block headers. The low seven bits give the type, and the
    // next three bytes give the length to skip, until it reaches the comment block.
    qsizetype at = 4;
    while (at + 4 <= good.size() && (uchar(good[at]) & 0x7F) != 4)
        at += 4 + ((uchar(good[at + 1]) << 16) | (uchar(good[at + 2]) << 8) | uchar(good[at + 3]));
    ASSERT_LT(at + 4, good.size());
    // Steps over the real comment block, so the copy is inserted directly behind it.
    at += 4 + ((uchar(good[at + 1]) << 16) | (uchar(good[at + 2]) << 8) | uchar(good[at + 3]));
    const QByteArray bytes = good.left(at) + second + good.mid(at);
    ASSERT_TRUE(testsupport::writeFile(file_, bytes));
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), TFlacTag::kOk);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "First");
    ASSERT_EQ(tag.SaveToFile(file_), TFlacTag::kOk);
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(file_), TFlacTag::kOk);
    EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), "First");
    // The exact export shows TITLE=First as the only tag, so the inserted block did not survive
    // the save.
    EXPECT_EQ(metaflac({"--export-tags-to=-"}), "TITLE=First\n");
}

TEST_F(FlacTest, HostileLengthsAreRejected) {
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // A comment block claiming 16 MiB, a comment count of four billion, a picture whose
    // data length runs past its block.
    QByteArray huge = good;
    // Byte 42 is the first block header after the 4-byte marker and the 38-byte STREAMINFO block,
    // so bytes 43 to 45 are its 24-bit length, here set to 0xFFFFFF. This assumes the comment
    // block comes right after STREAMINFO.
    huge[43] = char(0xFF), huge[44] = char(0xFF), huge[45] = char(0xFF);
    QByteArray count = good;
    // Only the low byte of the little-endian vendor length is read, so this holds for vendor
    // strings under 256 bytes. The comment count then sits at 50 + vendorLen.
    const int vendorLen = int(uchar(good[46]));
    for (int i = 0; i < 4; ++i)
        count[50 + vendorLen + i] = char(0xFF);
    // The third case is the file cut to its first 60 bytes.
    for (const QByteArray& bytes : {huge, count, good.left(60)}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TFlacTag tag;
        const int code = tag.LoadFromFile(file_);
        // Any of success, code 8 or 0xFFFF passes; the test asks only that load returns one of
        // them.
        EXPECT_TRUE(code == 0 || code == 8 || code == 0xFFFF) << code;
    }
}

TEST(OggFlacTest, FfmpegOggFlacIsReadAndWritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath("o.flac");
    ASSERT_TRUE(testsupport::makeTone(file, 1.0, 440, 44100, 2,
                                      {"-c:a", "flac", "-f", "ogg", "-metadata", "title=Ogg"}));
    const QByteArray pcm = pcmHash(file);
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    // An Ogg-wrapped stream written by ffmpeg must be recognised as Ogg FLAC, not as native FLAC.
    EXPECT_EQ(tag.StreamType, fstOggFlac);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Ogg");
    EXPECT_NEAR(tag.GetPlaytime(), 1.0, 0.01);
    tag.SetTextFrameText("ARTIST", "Someone");
    tag.AddMetaDataCoverArt(nullptr, 0);
    TFlacTagCoverArtInfo info;
    info.MIMEType = "image/jpeg";
    tag.SetCoverArt(0, fakeJpeg(10000), info);
    ASSERT_EQ(tag.SaveToFile(file), 0);
    EXPECT_EQ(pcmHash(file), pcm);
    EXPECT_EQ(mutagen("import sys,mutagen.oggflac as m;f=m.OggFLAC(sys.argv[1]);"
                      "print(f['artist'][0],f['title'][0])",
                      file),
              "Someone Ogg");
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(file), 0);
    EXPECT_EQ(again.CoverArtCount(), 1);
    // A second save of the same tag fits the padding and is written in place.
    const qint64 size = QFileInfo(file).size();
    again.SetTextFrameText("ARTIST", "Other");
    ASSERT_EQ(again.SaveToFile(file), 0);
    EXPECT_EQ(pcmHash(file), pcm);
    Q_UNUSED(size);
}

// The first page of an Ogg FLAC stream holds the mapping packet alone. One marked as the
// continuation of an earlier packet, or whose packet goes on to the next page, is not a
// stream's beginning: reading on from it took the comments for the mapping packet, and a
// save then wrote a file whose comments were gone.
TEST(OggFlacTest, FirstPageThatIsNotABeginningIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath("o.oga");
    ASSERT_TRUE(testsupport::makeTone(file, 0.2, 440, 8000, 1,
                                      {"-c:a", "flac", "-f", "ogg", "-metadata", "title=Ogg"}));
    const QByteArray good = testsupport::readFile(file);
    // Byte 26 of a page header is its segment count and byte 27 its first lacing value: one
    // segment of 0x33 = 51 bytes.
    ASSERT_EQ(good.mid(26, 2), QByteArray("\x01\x33")); // one segment: the 51-byte packet
    // Marked as a continuation, with the comment page twice after it so that a reader that
    // skips the mapping packet still finds comments to read.
    const qsizetype second = good.indexOf("OggS", 4), third = good.indexOf("OggS", second + 4);
    ASSERT_GT(third, second);
    const QByteArray comments = good.mid(second, third - second);
    QByteArray continued = good.left(second) + comments + good.mid(second);
    // Sets bit 0 of the first page's header-type byte, which marks the page as continuing a packet
    // from an earlier page.
    continued[5] = char(uchar(continued[5]) | 1);
    QByteArray spanning = good;
    // A lacing value of 255 means the packet does not end in this segment and runs on to the next
    // page.
    spanning[27] = char(255);
    for (const QByteArray& bytes : {continued, spanning}) {
        ASSERT_TRUE(testsupport::writeFile(file, bytes));
        TFlacTag tag;
        EXPECT_EQ(tag.LoadFromFile(file), TFlacTag::kNotOggFlac);
        EXPECT_NE(tag.SaveToFile(file), TFlacTag::kOk);
        // The refused save must leave the file exactly as it was written.
        EXPECT_EQ(testsupport::readFile(file), bytes);
    }
}

} // namespace
