// The ID3v2 tag: reading all versions, the accessors' rules, in-place and rewriting writes,
// padding, and the invariants that protect the audio behind the tag.
#include "support/TestSupport.h"
#include "tags/MpegTagFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Short names for the shared file helpers used throughout this file.
constexpr auto readAll = testsupport::readFile;
constexpr auto sha = testsupport::fileSha256;

// Syncsafe size: four bytes of 7 bits each, with the high bit always clear, so only the low 28
// bits of n survive. For example, 300 gives 00 00 02 2C.
QByteArray syncsafe(uint32_t n) {
    QByteArray b;
    b.append(char((n >> 21) & 0x7F))
        .append(char((n >> 14) & 0x7F))
        .append(char((n >> 7) & 0x7F))
        .append(char(n & 0x7F));
    return b;
}

// A 2.3 frame: identifier, 32-bit big-endian size, two zero flag bytes, then the content.
QByteArray frame3(const char* id, const QByteArray& content) {
    const uint32_t n = uint32_t(content.size());
    QByteArray b(id);
    b.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return b.append(2, '\0').append(content);
}

// The same frame layout for 2.4, except the size is syncsafe.
QByteArray frame4(const char* id, const QByteArray& content) {
    return QByteArray(id) + syncsafe(uint32_t(content.size())) + QByteArray(2, '\0') + content;
}

// A whole tag: "ID3", major version, revision 0, flags, then the syncsafe size of frames plus
// padding. The size leaves out the 10-byte header. The frames and zero padding follow.
QByteArray tag(int version, const QByteArray& frames, int padding, int flags = 0) {
    return QByteArray("ID3") + char(version) + char(0) + char(flags) +
           syncsafe(uint32_t(frames.size() + padding)) + frames + QByteArray(padding, '\0');
}

// Stand-in audio: bytes that must come through every write unchanged.
QByteArray audio(int n = 5000) {
    // 7919 is odd, so every run of 256 bytes holds each byte value exactly once. Any shift or
    // change in the audio therefore shows up in a byte comparison.
    QByteArray a;
    for (int i = 0; i < n; ++i)
        a.append(char((i * 7919) & 0xFF));
    return a;
}

// Each test gets a fresh temporary directory; put writes the bytes to a named file there and
// returns its path.
class Id3v2Tag : public ::testing::Test {
protected:
    QString put(const QByteArray& content, const QString& name = QStringLiteral("t.mp3")) {
        const QString p = dir_.filePath(name);
        EXPECT_TRUE(testsupport::writeFile(p, content));
        return p;
    }
    QTemporaryDir dir_;
};

} // namespace

// A file with no tag reads as ID3ERR_NoTag with no frames. Writing then puts a new 2.3 tag in
// front of the unchanged audio.
TEST_F(Id3v2Tag, FileWithoutTagGetsNewClusterPadded23Tag) {
    const QByteArray a = audio();
    const QString p = put(a);
    TID3v2Tag t;
    EXPECT_EQ(t.ReadFromFile(p), ID3ERR_NoTag);
    EXPECT_TRUE(t.Frames.empty());
    t.SetTitle(QStringLiteral("New"));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    const QByteArray out = readAll(p);
    EXPECT_EQ(out.mid(0, 5), QByteArray("ID3\x03\x00", 5));
    EXPECT_TRUE(out.endsWith(a));
    const qint64 tagSize = out.size() - a.size();
    EXPECT_GT(t.PaddingSize(), 0u);
    // TagSize covers the header, frames and padding, so it equals the growth of the file.
    EXPECT_EQ(tagSize, t.TagSize());
    // Padding rounds tag + audio + a 128-byte ID3v1 allowance up to whole clusters.
    EXPECT_EQ((tagSize + a.size() + 128) % 512, 0);
    TID3v2Tag r;
    EXPECT_EQ(r.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(r.GetTitle(), QStringLiteral("New"));
    // A tag written with padding reads back as one that uses padding, so later writes keep padding
    // too.
    EXPECT_TRUE(r.UsePadding());
}

// The file already ends in a 128-byte ID3v1 block ("TAG" plus 125 bytes). No extra allowance is
// reserved, so the file size itself is a whole number of 512-byte units.
TEST_F(Id3v2Tag, TrailingId3v1TagRemovesTheAllowance) {
    QByteArray a = audio();
    a.append(QByteArray("TAG") + QByteArray(125, ' '));
    const QString p = put(a);
    TID3v2Tag t;
    t.ReadFromFile(p);
    t.SetTitle(QStringLiteral("x"));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    EXPECT_EQ(QFileInfo(p).size() % 512, 0);
}

// A tag read with no padding has UsePadding false. The new tag is written exactly as big as its
// frames, with the same audio after it.
TEST_F(Id3v2Tag, TagWithoutPaddingIsAlwaysRewrittenTight) {
    const QByteArray frames = frame3("TIT2", QByteArray("\0Old title", 10));
    const QString p = put(tag(3, frames, 0) + audio());
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_FALSE(t.UsePadding());
    t.SetTitle(QStringLiteral("T"));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    EXPECT_EQ(readAll(p), tag(3, frame3("TIT2", QByteArray("\0T", 2)), 0) + audio());
    EXPECT_EQ(t.PaddingSize(), 0u);
}

TEST_F(Id3v2Tag, InPlaceOnlyWhenThirtyBytesToSpare) {
    // Old tag: 10 header + 200 bytes of body. New data = 10 + 10 + 1 + n.
    for (int extra : {0, 1}) {
        // Padding of 188 plus the 12-byte frame makes the 200-byte body, so the old tag takes 210
        // bytes.
        const QString p = put(tag(3, frame3("TIT2", QByteArray("\0a", 2)), 200 - 12) + audio());
        TID3v2Tag t;
        ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
        ASSERT_TRUE(t.UsePadding());
        // New data is 10 header bytes, 10 frame header bytes, one encoding byte and 158 + extra
        // characters, so 179 + extra bytes. That leaves 31 spare bytes for extra 0 and 30 for
        // extra 1. The write stays in place only with more than 30 to spare.
        const int textLen = 210 - 30 - 21 - 1 + extra; // data size = 210 - 30 - 1 + extra
        t.SetTitle(QString(textLen, QLatin1Char('x')));
        ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
        const QByteArray out = readAll(p);
        EXPECT_TRUE(out.endsWith(audio()));
        if (extra == 0) {
            EXPECT_EQ(out.size(), 210 + audio().size()) << "in place";
        } else {
            EXPECT_NE(out.size(), 210 + audio().size()) << "rewritten";
            // A rewritten tag is padded out to whole units, as for a new tag.
            EXPECT_EQ((out.size() + 128) % 512, 0);
        }
        TID3v2Tag r;
        EXPECT_EQ(r.ReadFromFile(p), MP3ERR_None);
        EXPECT_EQ(r.GetTitle().size(), textLen);
    }
}

// Clearing both title and artist removes their frames. The written tag still holds one TIT2 frame
// with a single space, and no padding, since the read tag had none.
TEST_F(Id3v2Tag, EmptyFieldsLeaveOneTitleFrameWithASpace) {
    const QString p =
        put(tag(3, frame3("TIT2", QByteArray("\0a", 2)) + frame3("TPE1", QByteArray("\0b", 2)), 0) +
            audio());
    TID3v2Tag t;
    t.ReadFromFile(p);
    t.SetTitle(QString());
    t.SetArtist(QString());
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    EXPECT_EQ(readAll(p), tag(3, frame3("TIT2", QByteArray("\0 ", 2)), 0) + audio());
}

// A genre name found in Genres(), in any case, is stored as "(index)" plus the user's spelling,
// and read back with the table's spelling. An unknown name is stored plain. A bare "(200)" is
// outside the 148 entries and is kept and read as written. A bare "(17)" reads as the table name.
TEST_F(Id3v2Tag, GenreAndYearRules) {
    TID3v2Tag t;
    t.Clear();
    struct G {
        QString set, stored, read;
    } genres[] = {
        {QStringLiteral("Rock"), QStringLiteral("(17)Rock"), QStringLiteral("Rock")},
        {QStringLiteral("rock"), QStringLiteral("(17)rock"), QStringLiteral("Rock")},
        {QStringLiteral("Synthpop"), QStringLiteral("(147)Synthpop"), QStringLiteral("Synthpop")},
        {QStringLiteral("Krautrock"), QStringLiteral("Krautrock"), QStringLiteral("Krautrock")},
        {QStringLiteral("(200)"), QStringLiteral("(200)"), QStringLiteral("(200)")},
        {QStringLiteral("(17)"), QStringLiteral("(17)"), QStringLiteral("Rock")},
    };
    for (const G& g : genres) {
        t.SetGenre(g.set);
        EXPECT_EQ(t.GetText(IDv2_GENRE), g.stored);
        EXPECT_EQ(t.GetGenre(), g.read);
    }
    EXPECT_EQ(Genres().size(), 148);
    struct Y {
        QString set, stored;
    } years[] = {{QStringLiteral("85"), QStringLiteral("0085")},
                 {QStringLiteral(" 1985 "), QStringLiteral("1985")},
                 {QStringLiteral("0"), QString()},
                 {QStringLiteral("10000"), QString()},
                 {QStringLiteral(" "), QString()},
                 // Text other than a number is the user's and kept as written.
                 {QStringLiteral("1985-05"), QStringLiteral("1985-05")},
                 {QStringLiteral(" 2004-05-06 "), QStringLiteral("2004-05-06")},
                 {QStringLiteral("abc"), QStringLiteral("abc")}};
    // The year is set to 2000 first, so each case shows whether the new value replaces it or
    // clears it. Numbers are trimmed and padded to four digits. 0, 10000 and blank text clear the
    // year.
    for (const Y& y : years) {
        t.SetYear(QStringLiteral("2000"));
        t.SetYear(y.set);
        EXPECT_EQ(t.GetYear(), y.stored) << y.set.toStdString();
    }
}

// A 2.4 tag keeps its version and writes the year as TDRC.
TEST_F(Id3v2Tag, YearFrameFollowsTheVersion) {
    const QString p4 = put(tag(4,
                               frame4("TDRC", QByteArray("\x03"
                                                         "2001",
                                                         5)),
                               50) +
                               audio(),
                           QStringLiteral("v4.mp3"));
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p4), MP3ERR_None);
    EXPECT_EQ(t.Version(), 4);
    EXPECT_EQ(t.GetYear(), QStringLiteral("2001"));
    t.SetYear(QStringLiteral("2002"));
    ASSERT_EQ(t.WriteToFile(p4), MP3ERR_None);
    EXPECT_TRUE(readAll(p4).contains("TDRC"));
    EXPECT_EQ(readAll(p4).mid(3, 1), QByteArray("\x04"));
    // A cleared new tag is 2.3, so its year frame is TYER.
    TID3v2Tag n;
    n.Clear();
    n.SetYear(QStringLiteral("1999"));
    EXPECT_EQ(n.GetAllFrames().first()->IDString(), QByteArray("TYER"));
}

// Two comments: German with an empty description, and English with description "desc".
// GetStandardComment takes the one with an empty description whatever its language.
// SetStandardComment rewrites that frame with language "eng" and leaves the described one alone.
TEST_F(Id3v2Tag, StandardCommentOverwritesAnyLanguageAndBecomesEng) {
    const QByteArray c = frame3("COMM", QByteArray("\0deu\0alt", 8)) +
                         frame3("COMM", QByteArray("\0engdesc\0other", 14));
    const QString p = put(tag(3, c, 20) + audio());
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(t.GetStandardComment(), QStringLiteral("alt"));
    t.SetStandardComment(QStringLiteral("neu"));
    const auto comments = t.GetAllCommentFrames();
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[0]->GetData(), QByteArray("\0eng\0neu", 8));
    // Empty text removes the standard comment frame. The described comment is still found, with
    // "*" matching any language.
    t.SetStandardComment(QString());
    EXPECT_EQ(t.GetAllCommentFrames().size(), 1);
    EXPECT_EQ(t.GetExtendedComment(QStringLiteral("*"), QStringLiteral("desc")),
              QStringLiteral("other"));
}

TEST_F(Id3v2Tag, FramePastTheEndKeepsEarlierFrames) {
    QByteArray frames = frame3("TIT2", QByteArray("\0ok", 3));
    QByteArray broken = frame3("TPE1", QByteArray("\0x", 2));
    // Index 7 is the last byte of the frame's 32-bit size, after the four identifier bytes. 100
    // reaches past the end of the tag.
    broken[7] = char(100); // claims 100 bytes
    const QString p = put(tag(3, frames + broken, 0) + audio());
    TID3v2Tag t;
    // The overrun is a read error, but frames read before it are kept.
    EXPECT_EQ(t.ReadFromFile(p), MP3ERR_SRead);
    ASSERT_EQ(t.Frames.size(), 1u);
    EXPECT_EQ(t.GetTitle(), QStringLiteral("ok"));
}

TEST_F(Id3v2Tag, HostileSizesAreBoundedByTheFile) {
    // Header claims a 256 MB tag; the file has a few bytes. Nothing large is allocated and
    // a write keeps every byte of the file.
    QByteArray h = QByteArray("ID3\x03\x00\x00", 6) + QByteArray("\x7F\x7F\x7F\x7F", 4);
    const QByteArray body = frame3("TIT2", QByteArray("\0t", 2));
    const QString p = put(h + body);
    TID3v2Tag t;
    EXPECT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(t.GetTitle(), QStringLiteral("t"));
    // 2.3 extended header claiming 4 GB.
    const QString e = put(QByteArray("ID3\x03\x00\x40", 6) + syncsafe(100) +
                              QByteArray("\xFF\xFF\xFF\xFF", 4) + QByteArray(96, '\0'),
                          QStringLiteral("ext.mp3"));
    EXPECT_EQ(t.ReadFromFile(e), MP3ERR_SRead);
    // Major version 5 is rejected as an invalid header. In 2.2, flag 0x40 gives
    // ID3ERR_Compression.
    EXPECT_EQ(t.ReadFromFile(put(QByteArray("ID3\x05\x00\x00\0\0\0\0", 10), "v5.mp3")),
              ID3ERR_Invalid_Header);
    EXPECT_EQ(t.ReadFromFile(put(QByteArray("ID3\x02\x00\x40\0\0\0\0", 10), "c.mp3")),
              ID3ERR_Compression);
}

namespace {
// Counts the bytes a reader takes from the device.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    // Only bytes actually delivered are counted; a negative error return adds nothing.
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = QBuffer::readData(data, maxSize);
        taken += qMax<qint64>(n, 0);
        return n;
    }
};
} // namespace

TEST_F(Id3v2Tag, ReadingTakesOnlyTheFramesNotPaddingOrAudio) {
    // A header claiming 256 MB in front of 4 MB of "audio", and a tag with 1 MB of padding.
    const QByteArray title = frame3("TIT2", QByteArray("\0t", 2));
    for (const QByteArray& content :
         {QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + title + audio(4 << 20),
          tag(3, title, 1 << 20) + audio()}) {
        QByteArray bytes = content;
        CountingBuffer dev(&bytes);
        // Unbuffered makes each read of the tag reach readData, so taken counts what the reader
        // asked for and not a read-ahead buffer.
        ASSERT_TRUE(dev.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        TID3v2Tag t;
        EXPECT_EQ(t.ReadFromStream(dev), MP3ERR_None);
        EXPECT_EQ(t.GetTitle(), QStringLiteral("t"));
        // Well under the 4 MB of audio and the 1 MB of padding, so reading stops at the end of the
        // frames.
        EXPECT_LT(dev.taken, 64 * 1024);
    }
}

TEST_F(Id3v2Tag, Unsynchronised23TagIsReadAndWrittenBackUnsynchronised) {
    // Title with bytes ÿû (FF FB) must be unsynchronised inside the tag.
    const QByteArray frames = frame3("TIT2", QByteArray("\0\xFF\xFB", 3));
    QByteArray unsynced;
    UnSyncStream(frames, &unsynced);
    // Flag 0x80 in header byte 5 marks the whole tag as unsynchronised; the size counts the
    // unsynchronised bytes.
    const QString p = put(tag(3, unsynced, 0, 0x80) + audio());
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_TRUE(t.FlgUnsynch());
    EXPECT_EQ(t.GetTitle(), QStringLiteral("\u00ff\u00fb"));
    t.SetArtist(QStringLiteral("a"));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    const QByteArray out = readAll(p);
    // The rewritten tag keeps the flag, and the title's FF FB appears with a zero inserted.
    EXPECT_EQ(uint8_t(out[5]), 0x80);
    EXPECT_TRUE(out.contains(QByteArray("\xFF\x00\xFB", 3)));
    TID3v2Tag r;
    ASSERT_EQ(r.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(r.GetTitle(), QStringLiteral("\u00ff\u00fb"));
    EXPECT_EQ(r.GetArtist(), QStringLiteral("a"));
}

TEST_F(Id3v2Tag, Unsynchronised24TagIsWrittenBackPerFrame) {
    QByteArray content = QByteArray("\0\xFF\xFB", 3), unsynced;
    UnSyncStream(content, &unsynced);
    const QByteArray frame = QByteArray("TIT2") + syncsafe(uint32_t(unsynced.size())) +
                             QByteArray("\0\x02", 2) + unsynced;
    // The tag has flag 0x80, and the title frame has frame flag 0x02 in its second flag byte; only
    // that frame's content is unsynchronised.
    const QString p = put(tag(4, frame, 30, 0x80) + audio());
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(t.GetTitle(), QStringLiteral("\u00ff\u00fb"));
    t.SetArtist(QStringLiteral("plain"));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    const QByteArray out = readAll(p);
    EXPECT_EQ(uint8_t(out[5]), 0x80);
    // The title frame carries the frame unsynchronisation flag again, the artist does not.
    const qsizetype title = out.indexOf("TIT2"), artist = out.indexOf("TPE1");
    ASSERT_GT(title, 0);
    ASSERT_GT(artist, 0);
    // Index 9 from the identifier is the second flag byte: four identifier bytes, four size bytes,
    // two flag bytes. Only the frame whose content needs it gets 0x02.
    EXPECT_EQ(uint8_t(out[title + 9]), 0x02);
    EXPECT_EQ(uint8_t(out[artist + 9]), 0x00);
    EXPECT_TRUE(out.endsWith(audio()));
    TID3v2Tag r;
    ASSERT_EQ(r.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(r.GetTitle(), QStringLiteral("\u00ff\u00fb"));
    EXPECT_EQ(r.GetArtist(), QStringLiteral("plain"));
}

// Each write starts from a fresh read of the file. Writing A, then B with a longer non-Latin-1
// title, then A again must give the first file byte for byte, compared by SHA-256. The audio must
// survive each step.
TEST_F(Id3v2Tag, ABAWritesGiveTheSameFileAndKeepTheAudio) {
    const QByteArray a = audio(20000);
    const QString p = put(a);
    auto write = [&](const QString& title, const QString& artist) {
        TID3v2Tag t;
        t.ReadFromFile(p);
        t.SetTitle(title);
        t.SetArtist(artist);
        t.SetStandardComment(title + artist);
        t.SetGenre(QStringLiteral("Rock"));
        ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
        EXPECT_TRUE(readAll(p).endsWith(a));
    };
    write(QStringLiteral("A title"), QStringLiteral("A artist"));
    const QByteArray first = sha(p);
    write(QStringLiteral("B \u2603 longer title"), QStringLiteral("B"));
    EXPECT_NE(sha(p), first);
    write(QStringLiteral("A title"), QStringLiteral("A artist"));
    EXPECT_EQ(sha(p), first);
}

TEST_F(Id3v2Tag, FailedWriteLeavesTheFileUntouched) {
    const QByteArray original = tag(3, frame3("TIT2", QByteArray("\0a", 2)), 0) + audio();
    const QString p = put(original);
    ::chmod(QFile::encodeName(p).constData(), 0444);
    TID3v2Tag t;
    t.ReadFromFile(p);
    t.SetTitle(QStringLiteral("changed"));
    if (::geteuid() != 0)
        EXPECT_EQ(t.WriteToFile(p), MP3ERR_FOpenRW);
    else
        t.WriteToFile(p); // root may write anyway; the result must still be whole
    const QByteArray out = readAll(p);
    // Whether or not root's write went through, the file is either the original or still ends in
    // the complete audio.
    EXPECT_TRUE(out == original || out.endsWith(audio()));
    // Writing to a path that does not exist gives MP3ERR_NoFile.
    EXPECT_EQ(TID3v2Tag().WriteToFile(dir_.filePath(QStringLiteral("missing.mp3"))), MP3ERR_NoFile);
}

TEST_F(Id3v2Tag, TwoTwoTagStaysTwoTwo) {
    // A 2.2 TT2 frame with 3-byte size 3: encoding 0, then "ab".
    QByteArray f = QByteArray("TT2") + QByteArray("\0\0\x03", 3) + QByteArray("\0ab", 3);
    const QString p = put(tag(2, f, 40) + audio());
    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(t.GetTitle(), QStringLiteral("ab"));
    t.SetArtist(QStringLiteral("c"));
    // Frames added to a 2.2 tag are written under their 2.2 names, so the picture comes back as
    // PIC.
    TID3v2Frame* pic = t.AddFrame(IDv2_PICTURE);
    pic->SetPicture(QStringLiteral("image/png"), 3, QString(), QByteArray("\x89PNG", 4));
    ASSERT_EQ(t.WriteToFile(p), MP3ERR_None);
    TID3v2Tag r;
    ASSERT_EQ(r.ReadFromFile(p), MP3ERR_None);
    EXPECT_EQ(r.Version(), 2);
    EXPECT_EQ(r.GetArtist(), QStringLiteral("c"));
    ASSERT_EQ(r.GetAllPictureFrames().size(), 1);
    EXPECT_EQ(r.GetAllPictureFrames()[0]->IDString(), QByteArray("PIC"));
}

// With an empty path, padding rounds the size up to the next multiple of 2048. It is always at
// least 1, and a size already on a multiple gets a full 2048: 5000 goes to 6144, leaving 1144.
TEST(Id3v2Padding, AlwaysBetweenOneAndACluster) {
    EXPECT_EQ(GetPaddingSize(0, QString(), false), 2048u);
    EXPECT_EQ(GetPaddingSize(2047, QString(), false), 1u);
    EXPECT_EQ(GetPaddingSize(2048, QString(), false), 2048u);
    EXPECT_EQ(GetPaddingSize(5000, QString(), false), 6144u - 5000u);
}
