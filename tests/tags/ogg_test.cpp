// Ogg Vorbis and Opus comments: our reader and writer against vorbiscomment, mutagen and
// ffmpeg; paging of large comment packets, renumbered pages, and audio left untouched.
#include "support/TestSupport.h"
#include "tags/OggComments.h"
#include "tags/TagFields.h"
#include "tags/TagIo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

// Aliases to the shared helpers, so the tests read like the rest of the suite.
constexpr auto readAll = testsupport::readFile;
constexpr auto sha = testsupport::fileSha256;
// The fake cover makes the picture decoder complain; anything else is a fault.
QByteArray pcmHash(const QString& path) {
    return testsupport::decodedPcmSha256(path, {"[png"});
}
// Runs a Python script with path as sys.argv[1] and returns what it prints.
QString python(const QString& script, const QString& path) {
    return testsupport::python3(script, {path});
}
using testsupport::fakePng;

// Every page of the file in order: sequence numbers per stream consecutive, checksums valid.
void expectPagesSound(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    oggpages::Page p;
    // Serial number to the next expected page sequence, so several logical streams in one file are
    // checked independently.
    QMap<uint32_t, uint32_t> next;
    int pages = 0;
    while (oggpages::readPage(f, &p)) {
        QByteArray bytes = p.toBytes();
        // Compares the checksum read from the file with the one at header offset 22 of the page as
        // toBytes serialises it.
        EXPECT_EQ(p.checksum, tagio::le32(bytes.constData() + 22)) << "page " << pages;
        // A stream's first page only records where the count starts.
        if (next.contains(p.serial)) {
            EXPECT_EQ(p.sequence, next[p.serial]) << "page " << pages;
        }
        next[p.serial] = p.sequence + 1;
        ++pages;
    }
    // readPage stopping early leaves the position short of the end, which flags trailing bytes or
    // an unreadable page.
    EXPECT_EQ(f.pos(), f.size());
}

// Runs each test once per extension in the instantiation below. SetUp makes a fresh one-second
// tone in a new directory.
class OggTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("a.") + GetParam());
        ASSERT_TRUE(testsupport::makeTone(file_, 1.0));
    }
    QTemporaryDir dir_;
    QString file_;
};

TEST_P(OggTest, WriteIsReadByMutagenAndKeepsAudioAndPages) {
    // Hash of the decoded audio before any tag write, compared after the write.
    const QByteArray pcm = pcmHash(file_);
    TagWriteRequest req;
    req.set = {{"title", QString::fromUtf8("Grüße")},
               {"comment", "desc"},
               {"albumartist", "Orig"},
               {"year", "2001"},
               {"genre", "Rock"}};
    // Big enough for the comment packet to span many pages.
    req.cover = TagPicture{"image/PNG", 3, "front", fakePng(150000)};
    QString err;
    ASSERT_TRUE(tagfields::writeOgg(file_, req, &err)) << err.toStdString();
    EXPECT_EQ(pcmHash(file_), pcm);
    // The rewritten pages must keep consecutive sequence numbers and valid checksums.
    expectPagesSound(file_);
    // The request gave image/PNG, but the line mutagen prints expects image/png.
    EXPECT_EQ(python("import sys,mutagen,base64;from mutagen.flac import Picture;"
                     "f=mutagen.File(sys.argv[1]);"
                     "p=Picture(base64.b64decode(f['metadata_block_picture'][0]));"
                     "print(f['title'][0],f['COMMENT'][0],f['ALBUMARTIST'][0],p.mime,"
                     "len(p.data),p.desc)",
                     file_),
              QString::fromUtf8("Grüße desc Orig image/png 150000 front"));
    const auto probe = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                       "stream_tags=title", "-of", "default=nw=1:nk=1", file_});
    EXPECT_EQ(QString::fromUtf8(probe.out).trimmed(), QString::fromUtf8("Grüße"));
    TagFieldSet s;
    ASSERT_TRUE(tagfields::readOgg(file_, &s, &err));
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].data, fakePng(150000));
    EXPECT_EQ(s.fields.value("genre"), "Rock");
    // Duration comes from the stream itself, within 0.05 s of the one-second tone.
    EXPECT_NEAR(s.durationSeconds, 1.0, 0.05);
}

TEST_P(OggTest, ReadsWhatMutagenWrote) {
    // mutagen writes names in mixed case, and the reader returns them under lower-case keys.
    python("import sys,mutagen;f=mutagen.File(sys.argv[1]);f['Title']='T';f['artist']='Ä';"
           "f['track']='7';f['COPYRIGHT']='c';f.save()",
           file_);
    TagFieldSet s;
    QString err;
    ASSERT_TRUE(tagfields::readOgg(file_, &s, &err)) << err.toStdString();
    EXPECT_EQ(s.fields.value("title"), "T");
    EXPECT_EQ(s.fields.value("artist"), QString::fromUtf8("Ä"));
    EXPECT_EQ(s.fields.value("track"), "7");
    EXPECT_EQ(s.fields.value("copyright"), "c");
}

TEST_P(OggTest, WritingABAReturnsToTheFirstFile) {
    // Writes a title and cover, then returns the file's hash so writes can be compared byte for
    // byte.
    auto write = [&](const QString& title, int pic) {
        TagWriteRequest req;
        req.set = {{"title", title}};
        req.cover = TagPicture{"image/jpeg", 3, "", fakePng(pic)};
        QString err;
        EXPECT_TRUE(tagfields::writeOgg(file_, req, &err)) << err.toStdString();
        return sha(file_);
    };
    const QByteArray a = write("A", 9000);
    write("B and more", 20000);
    // Writing A after a larger B must reproduce the first A exactly, so the output does not depend
    // on the layout it replaced.
    EXPECT_EQ(write("A", 9000), a);
    write("B", 9000); // same size: in place
    EXPECT_EQ(write("A", 9000), a);
}

TEST_P(OggTest, SameSizeIsWrittenInPlace) {
    TOpusTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    tag.SetTextFrameText("TITLE", "AAAA");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    const QByteArray before = readAll(file_);
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    // The byte range of the comment header as the loader reports it. Bytes outside it must not
    // change.
    const qint64 start = tag.Info.SPagePos, end = tag.Info.TagEndPos;
    tag.SetTextFrameText("title", "BBBB");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    const QByteArray after = readAll(file_);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(start), before.left(start));
    EXPECT_EQ(after.mid(end), before.mid(end));
    // The new title must really land inside that range.
    EXPECT_NE(after.mid(start, end - start), before.mid(start, end - start));
}

TEST_P(OggTest, CommentRulesOnSave) {
    // The file gets a PADDING comment, a lower-case name and two values under one name.
    python("import sys,mutagen;f=mutagen.File(sys.argv[1]);f['padding']='x';f['lower']='v';"
           "f['a']=['1','2'];f.save()",
           file_);
    TOpusTag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    tag.SetTextFrameText("A", ""); // deletes only the first
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    // The expected output shows PADDING dropped on save, ENCODER kept from the generated tone, and
    // only the second value of a remaining.
    EXPECT_EQ(python("import sys,mutagen;f=mutagen.File(sys.argv[1]);"
                     "print(sorted(k for k in f.tags.as_dict()), f['a'], 'PADDING' in f)",
                     file_),
              "['a', 'encoder', 'lower'] ['2'] False");
    EXPECT_EQ(tag.LoadFromFile(file_), 0);
    ASSERT_GE(tag.FrameExists("lower"), 0);
    EXPECT_EQ(tag.Frames[tag.FrameExists("lower")].Name, "LOWER"); // names come back upper-cased
}

INSTANTIATE_TEST_SUITE_P(Formats, OggTest, ::testing::Values("ogg", "opus"));

TEST(OggVorbis, VorbiscommentBothWays) {
    QTemporaryDir dir;
    const QString file = dir.filePath("v.ogg");
    ASSERT_TRUE(testsupport::makeTone(file, 1.0));
    auto r = run("vorbiscomment", {"-w", "-t", "TITLE=From vc", "-t", "YEAR=1980", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    TOpusTag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    // A vorbiscomment-edited .ogg loads as Vorbis.
    EXPECT_EQ(tag.Format, ofVorbis);
    EXPECT_EQ(tag.ReadFrameByNameAsText("year"), "1980");
    tag.SetTextFrameText("TITLE", QString(6000, 'x')); // the packet spans pages
    tag.SetTextFrameText("TRACK", "5");
    ASSERT_EQ(tag.SaveToFile(file), 0);
    r = run("vorbiscomment", {"-l", file});
    // vorbiscomment -l lists every comment as NAME=value lines, which the checks search.
    EXPECT_TRUE(r.out.contains("TRACK=5"));
    EXPECT_TRUE(r.out.contains("TITLE=" + QByteArray(6000, 'x')));
    expectPagesSound(file);
}

TEST(OggPaging, PacketSizesAtPageBoundaries) {
    oggpages::Page templ;
    // 4335 = 17 * 255 and 4590 = 18 * 255, so each size sits at a lacing or page boundary, with
    // 255 and 0 as the small edge cases.
    for (int n : {4335, 4590, 255, 0}) {
        const auto pages = oggpages::layoutPackets({QByteArray(n, 'x')}, templ, 1);
        if (n == 4335) {
            ASSERT_EQ(pages.size(), 1);
            // 17 lacing values of 255 plus the 0 that ends a packet whose size is a multiple of
            // 255.
            EXPECT_EQ(pages[0].lacing.size(), 18);
            EXPECT_EQ(pages[0].lacing.back(), '\0');
        } else if (n == 4590) {
            ASSERT_EQ(pages.size(), 2);
            // The first page holds 4335 bytes and the remaining 255 go to a continued page. That
            // page's lacing FF 00 ends the packet, and its sequence is the start value 1 plus one.
            EXPECT_EQ(pages[0].data.size(), 4335);
            EXPECT_EQ(pages[1].lacing, QByteArray("\xFF\x00", 2));
            EXPECT_EQ(pages[1].flags, oggpages::kContinued);
            EXPECT_EQ(pages[1].sequence, 2u);
        } else if (n == 255) {
            EXPECT_EQ(pages[0].lacing, QByteArray("\xFF\x00", 2));
        } else {
            // An empty packet is a single lacing value of 0.
            EXPECT_EQ(pages[0].lacing, QByteArray(1, '\0'));
        }
        // layoutSizeOf predicts, from the packet sizes alone, the byte size that the full layout
        // produces.
        EXPECT_EQ(oggpages::layoutSizeOf({n}, false, nullptr), oggpages::layoutSize(pages));
    }
}

TEST(OggDamage, DamagedCommentPacketIsNotSaved) {
    QTemporaryDir dir;
    const QString file = dir.filePath("d.opus");
    ASSERT_TRUE(testsupport::makeTone(file, 0.5));
    TOpusTag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    QByteArray bytes = readAll(file);
    // Vendor length beyond the packet.
    const int at = bytes.indexOf("OpusTags") + 8;
    // Byte at + 3 is the most significant byte of the little-endian vendor length, so the length
    // now runs far past the packet.
    bytes[at + 3] = char(0x7F);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TOpusTag other;
    // 7 is the loader's code for the damaged file, and 4 (checked below) for a missing one.
    EXPECT_EQ(other.LoadFromFile(file), 7);
    tag.SetTextFrameText("TITLE", "x");
    // tag was loaded before the damage, yet its save is refused and the file keeps the damaged
    // bytes.
    EXPECT_NE(tag.SaveToFile(file), 0);
    EXPECT_EQ(readAll(file), bytes);
    EXPECT_EQ(other.LoadFromFile(dir.filePath("none.ogg")), 4);
}

TEST(OggPrefix, Id3v2BeforeTheStreamIsKept) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.ogg");
    ASSERT_TRUE(testsupport::makeTone(file, 0.5));
    // A 10-byte ID3v2 header and a 5-byte body ahead of the first Ogg page.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x05", 10) + QByteArray(5, 0);
    const QByteArray ogg = readAll(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(id3 + ogg);
    f.close();
    TOpusTag tag;
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    tag.SetTextFrameText("TITLE", QString(300, 'y'));
    ASSERT_EQ(tag.SaveToFile(file), 0);
    // The prefix must survive the rewrite, directly followed by the Ogg capture pattern.
    EXPECT_TRUE(readAll(file).startsWith(id3 + "OggS"));
    ASSERT_EQ(tag.LoadFromFile(file), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("title"), QString(300, 'y'));
}

// Comment packet bodies and pages for hand-made streams.
QByteArray commentPacket(const QByteArray& magic, const QByteArray& vendor,
                         const QList<QByteArray>& comments) {
    QByteArray b = magic;
    tagio::putLe32(b, uint32_t(vendor.size()));
    b += vendor;
    tagio::putLe32(b, uint32_t(comments.size()));
    for (const QByteArray& c : comments) {
        tagio::putLe32(b, uint32_t(c.size()));
        b += c;
    }
    return b;
}

// Lays the packets out from the given sequence number and returns only the first page with its
// flags replaced, so all packets must fit on one page.
QByteArray page(uint32_t serial, uint32_t sequence, uint8_t flags,
                const QList<QByteArray>& packets) {
    oggpages::Page templ;
    templ.serial = serial;
    QList<oggpages::Page> pages = oggpages::layoutPackets(packets, templ, sequence);
    pages[0].flags = flags;
    return pages[0].toBytes();
}

struct HandMadeStream {
    const char* name;
    QByteArray identification;
    QByteArray magic;
    // Vorbis comment packets end with a framing byte of 1. Theora's have none.
    QByteArray framing; // after the comments
};

// Identification packets of 30 and 42 bytes: a 7-byte magic followed by zeros.
const HandMadeStream kHandMade[] = {
    {"vorbis", QByteArray("\x01vorbis", 7) + QByteArray(23, '\0'), QByteArray("\x03vorbis", 7),
     QByteArray(1, '\x01')},
    {"theora", QByteArray("\x80theora", 7) + QByteArray(35, '\0'), QByteArray("\x81theora", 7),
     QByteArray()},
};

// The page that starts with the comment magic continues an earlier packet, so the magic is
// only the end of that packet and the next packet on the page is no comment packet. Such a
// file used to load with comments taken from that other packet, and a save replaced it.
TEST(OggHostile, CommentPageContinuingAnEarlierPacketIsNotRead) {
    QTemporaryDir dir;
    for (const HandMadeStream& s : kHandMade) {
        SCOPED_TRACE(s.name);
        // The bytes that look like a comment packet sit inside a packet whose magic is just seven
        // x bytes.
        const QByteArray other = QByteArray(7, 'x') + commentPacket("", "v", {"TITLE=t"});
        const QByteArray bytes =
            page(7, 0, oggpages::kFirst, {s.identification}) +
            page(7, 1, oggpages::kContinued, {s.magic + '\0', other, QByteArray(3, 's')}) +
            page(7, 2, 0, {QByteArray(40, 'a')});
        const QString file = dir.filePath(QStringLiteral("c.ogg"));
        ASSERT_TRUE(testsupport::writeFile(file, bytes));
        TOpusTag tag;
        // The file is refused as damaged, and a later save must not touch it.
        EXPECT_EQ(tag.LoadFromFile(file), TOpusTag::kDamaged);
        tag.SetTextFrameText("TITLE", "new");
        EXPECT_NE(tag.SaveToFile(file), TOpusTag::kOk);
        EXPECT_EQ(readAll(file), bytes);
    }
}

// An empty vendor is saved as the stand-in name; the comments read back unchanged, and the
// packet a second save would write is the one the first wrote. A page of another stream in
// front of the Theora headers stays where it was.
TEST(OggVendor, EmptyVendorRoundTrip) {
    QTemporaryDir dir;
    for (const HandMadeStream& s : kHandMade) {
        SCOPED_TRACE(s.name);
        // Theora's comment magic starts with 0x81, Vorbis's with 0x03.
        const bool theora = s.magic.startsWith('\x81');
        // A single page of another stream, serial 99, placed before Theora's header pages.
        const QByteArray foreign = theora ? page(99, 0, oggpages::kFirst, {"other"}) : QByteArray();
        const QByteArray setup = QByteArray(30, 's');
        const QByteArray bytes =
            foreign + page(7, 0, oggpages::kFirst, {s.identification}) +
            page(7, 1, 0,
                 {commentPacket(s.magic, "", {"ARTIST=a", "TITLE=t"}) + s.framing, setup}) +
            page(7, 2, 0, {QByteArray(40, 'a')});
        const QString file = dir.filePath(QStringLiteral("e.ogg"));
        ASSERT_TRUE(testsupport::writeFile(file, bytes));
        TOpusTag first;
        ASSERT_EQ(first.LoadFromFile(file), TOpusTag::kOk);
        EXPECT_EQ(first.VendorString, QString());
        ASSERT_EQ(first.SaveToFile(file), TOpusTag::kOk);
        TOpusTag again;
        ASSERT_EQ(again.LoadFromFile(file), TOpusTag::kOk);
        EXPECT_EQ(again.VendorString, QStringLiteral("Unknown vendor"));
        EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), QStringLiteral("t"));
        EXPECT_EQ(again.ReadFrameByNameAsText("ARTIST"), QStringLiteral("a"));
        // The setup packet that followed the comments is kept unchanged.
        EXPECT_EQ(again.VorbisData, setup);
        // VendorToWrite maps the empty vendor to the same name that was saved, so both objects
        // build identical packets.
        EXPECT_EQ(again.BuildCommentPacket(again.Format, again.VendorToWrite(again.VendorString)),
                  first.BuildCommentPacket(first.Format, first.VendorToWrite(first.VendorString)));
        // The foreign page and the identification page stay byte-identical at the front.
        EXPECT_TRUE(
            readAll(file).startsWith(foreign + page(7, 0, oggpages::kFirst, {s.identification})));
        expectPagesSound(file);
    }
}

} // namespace

// A chained file of two links that oggenc made with the same serial. Rewriting the first
// link's header renumbers that link's pages only; the second keeps its numbering from 0.
TEST(OggChain, LinksSharingASerialKeepTheirOwnNumbering) {
    if (!testsupport::haveProgram("oggenc"))
        GTEST_SKIP() << "oggenc is not installed";
    QTemporaryDir dir;
    QByteArray chained, secondLink;
    // Encodes two tones at different frequencies with the same serial and concatenates them.
    // secondLink ends up holding the last one.
    for (int i = 0; i < 2; ++i) {
        const QString wav = dir.filePath(QStringLiteral("l%1.wav").arg(i));
        const QString ogg = dir.filePath(QStringLiteral("l%1.ogg").arg(i));
        ASSERT_TRUE(testsupport::makeTone(wav, 1.0, 440 + 220 * i));
        const auto r = run("oggenc", {"-Q", "--serial", "4242", "-o", ogg, wav});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        secondLink = readAll(ogg);
        chained += secondLink;
    }
    const QString file = dir.filePath("chain.ogg");
    ASSERT_TRUE(testsupport::writeFile(file, chained));
    const QByteArray pcm = pcmHash(file);

    TagWriteRequest req;
    req.set = {{"title", QString(20000, QLatin1Char('x'))}}; // more header pages: a rewrite
    QString err;
    ASSERT_TRUE(writeTagFieldSet(file, req, &err)) << err.toStdString();

    // The second link must come through byte for byte at the end.
    EXPECT_TRUE(readAll(file).endsWith(secondLink));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    oggpages::Page p;
    QList<QList<uint32_t>> links;
    while (oggpages::readPage(f, &p)) {
        EXPECT_EQ(p.checksum, tagio::le32(p.toBytes().constData() + 22));
        // Each page flagged kFirst starts a new link.
        if (p.flags & oggpages::kFirst)
            links.append(QList<uint32_t>());
        // Stops the test if the file does not start with a kFirst page.
        ASSERT_FALSE(links.isEmpty());
        links.last().append(p.sequence);
    }
    EXPECT_EQ(f.pos(), f.size());
    ASSERT_EQ(links.size(), 2);
    // Within each link the sequence numbers must run 0, 1, 2 … without gaps.
    for (const QList<uint32_t>& link : links)
        for (int i = 0; i < link.size(); ++i)
            EXPECT_EQ(link[i], uint32_t(i));
    EXPECT_EQ(pcmHash(file), pcm);
}
