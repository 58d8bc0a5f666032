// ID3v2 frames: content layouts, text encodings, flags and unsynchronisation.
#include "tags/Id3v2Frames.h"

#include <gtest/gtest.h>

namespace {

// Builds a byte array from integers, each cut to one char, so tests can spell out byte sequences
// that hold zeros and values from 0x80 to 0xFF, which a string literal would end early or need
// escapes for.
QByteArray bytes(std::initializer_list<int> v) {
    QByteArray b;
    for (int c : v)
        b.append(char(c));
    return b;
}

// Builds a frame by reading header bytes (after the identifier) and content.
TID3v2Frame readFrame(const QByteArray& id, TID3v2FrameVersions v, const QByteArray& content,
                      int flags1 = 0, int flags2 = 0) {
    // Builds the frame header that follows the identifier. In 2.2 it is a 3-byte big-endian size
    // with no flags. In 2.3 it is a 4-byte plain size, and in 2.4 a 4-byte syncsafe size of 7 bits
    // per byte. Both of those are followed by two flag bytes. For example, 200 content bytes in
    // 2.4 give 00 00 01 48, because 200 >> 7 is 1 and 200 & 0x7F is 0x48.
    QByteArray buf;
    if (v == FV_2) {
        buf.append(char(content.size() >> 16)).append(char(content.size() >> 8));
        buf.append(char(content.size()));
    } else {
        const uint32_t n = uint32_t(content.size());
        if (v == FV_3)
            buf.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        else
            buf.append(char((n >> 21) & 0x7F))
                .append(char((n >> 14) & 0x7F))
                .append(char((n >> 7) & 0x7F))
                .append(char(n & 0x7F));
        // Only 2.3 and 2.4 headers carry the two flag bytes; the 2.2 branch above never reaches
        // here.
        buf.append(char(flags1)).append(char(flags2));
    }
    buf.append(content);
    // The identifier goes to the constructor, not the stream, so ReadFromStream starts at the size
    // field.
    TID3v2Frame f(id, v);
    qsizetype pos = 0;
    EXPECT_TRUE(f.ReadFromStream(buf, &pos));
    // The reader must stop exactly at the end of the buffer; reading fewer or more bytes than the
    // header's size fails here.
    EXPECT_EQ(pos, buf.size());
    return f;
}

} // namespace

// The cases check the rules for inserting zeros. A zero follows an FF that is followed by FB or by
// 00, and a zero also follows a trailing FF. FF DF and plain text stay as they are, and the return
// value reports whether anything was inserted.
TEST(Id3v2Frames, UnsynchronisationInsertsAndRemovesZeros) {
    struct Case {
        QByteArray in, out;
        bool inserted;
    } cases[] = {
        {bytes({0xFF, 0xFB, 0x10}), bytes({0xFF, 0x00, 0xFB, 0x10}), true},
        {bytes({0xFF, 0x00}), bytes({0xFF, 0x00, 0x00}), true},
        {bytes({0x01, 0xFF}), bytes({0x01, 0xFF, 0x00}), true},
        {bytes({0xFF, 0xDF, 0x41}), bytes({0xFF, 0xDF, 0x41}), false},
        {QByteArray("plain"), QByteArray("plain"), false},
    };
    for (const Case& c : cases) {
        QByteArray out;
        EXPECT_EQ(UnSyncStream(c.in, &out), c.inserted);
        EXPECT_EQ(out, c.out);
        // SyncStream must undo every insertion, giving back the exact input, including the case
        // where the input itself held FF 00.
        EXPECT_EQ(SyncStream(out), c.in);
    }
}

// The first content byte selects the encoding: 0 single bytes, 1 UTF-16 with either byte-order
// mark, 2 UTF-16 big-endian without one, and 3 UTF-8. Trailing spaces and a terminating zero are
// trimmed. A frame holding only the encoding byte reads as empty.
TEST(Id3v2Frames, TextEncodingsDecodeAndTrim) {
    struct Case {
        QByteArray content;
        QString text;
    } cases[] = {
        {bytes({0, 'H', 0xE4, ' ', 0}), QStringLiteral("H\u00e4")},
        {bytes({1, 0xFF, 0xFE, 'A', 0, 0x03, 0x26, 0, 0}), QStringLiteral("A\u2603")},
        {bytes({1, 0xFE, 0xFF, 0, 'A', 0x26, 0x03}), QStringLiteral("A\u2603")},
        {bytes({2, 0, 'B', 0x26, 0x03}), QStringLiteral("B\u2603")},
        {bytes({3, 0xE2, 0x98, 0x83, 'x', 0}), QStringLiteral("\u2603x")},
        {bytes({7, 'Z'}), QStringLiteral("Z")}, // unknown encoding reads as single bytes
        {bytes({1}), QString()},
    };
    // The content's hex is printed on failure, so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(readFrame("TIT2", FV_3, c.content).GetText(), c.text) << c.content.toHex().data();
}

// SetText uses encoding 0 while every character fits in one byte (é as E9). A character beyond
// that switches to encoding 1 with an FF FE mark and little-endian units, so U+0141 becomes 41 01.
TEST(Id3v2Frames, TextIsWrittenSingleByteUnlessACharacterNeedsUnicode) {
    TID3v2Frame f("TIT2", FV_3);
    f.SetText(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(f.GetData(), bytes({0, 'C', 'a', 'f', 0xE9}));
    f.SetText(QStringLiteral("\u0141"));
    EXPECT_EQ(f.GetData(), bytes({1, 0xFF, 0xFE, 0x41, 0x01}));
    QByteArray out;
    f.WriteToStream(out);
    // Written frame: identifier, plain size 5 (encoding, two mark bytes, two text bytes), two zero
    // flag bytes, then the content.
    EXPECT_EQ(out, QByteArray("TIT2") + bytes({0, 0, 0, 5, 0, 0, 1, 0xFF, 0xFE, 0x41, 0x01}));
}

TEST(Id3v2Frames, UserTextSplitsAtEvenTerminator) {
    // Description "A" followed by a character whose low byte is zero: the 00 00 pair that
    // starts at an odd distance from offset 1 must not end the description.
    const QByteArray c = bytes({1, 0xFF, 0xFE, 'A', 0, 0, 0x01, 0, 0, 0xFF, 0xFE, 'v', 0});
    QString d, v;
    ASSERT_TRUE(readFrame("TXXX", FV_3, c).GetUserText(&d, &v));
    EXPECT_EQ(d, QStringLiteral("A\u0100"));
    EXPECT_EQ(v, QStringLiteral("v"));

    // A value outside Latin-1 forces UTF-16, so this round trip also checks that SetUserText and
    // GetUserText agree on the terminator width.
    TID3v2Frame w("TXXX", FV_3);
    w.SetUserText(QStringLiteral("key"), QStringLiteral("\u2603"));
    ASSERT_TRUE(w.GetUserText(&d, &v));
    EXPECT_EQ(d, QStringLiteral("key"));
    EXPECT_EQ(v, QStringLiteral("\u2603"));
}

// A language that is not three letters is written as "eng". The layout is encoding, three language
// bytes, description, terminator, then text.
TEST(Id3v2Frames, CommentLanguageAndLayout) {
    TID3v2Frame f("COMM", FV_3);
    f.SetCommentsLyrics(QStringLiteral("de"), QStringLiteral("d"), QStringLiteral("text"));
    EXPECT_EQ(f.GetData(), QByteArray("\0engd\0text", 10));
    f.SetCommentsLyrics(QStringLiteral("deu"), QString(), QStringLiteral("\u2603"));
    // For ☃ in UTF-16, the 10 fixed bytes are the encoding byte, three language bytes, two
    // byte-order marks and a two-byte terminator. The rest is two bytes per character: none for
    // the empty description and one for the text, giving 12.
    EXPECT_EQ(f.GetData().size(), 2 * 0 + 2 * 1 + 10);
    QString lang, desc, text;
    ASSERT_TRUE(f.GetCommentsLyrics(&lang, &desc, &text));
    EXPECT_EQ(lang, QStringLiteral("deu"));
    EXPECT_EQ(desc, QString());
    EXPECT_EQ(text, QStringLiteral("\u2603"));
    // Content that stops after the language, with no description terminator, makes
    // GetCommentsLyrics fail.
    EXPECT_FALSE(
        readFrame("COMM", FV_3, QByteArray("\0eng", 4)).GetCommentsLyrics(&lang, &desc, &text));
}

// A 2.2 PIC stores a three-letter image format taken from the MIME type. A 2.3 APIC stores the
// MIME string with a zero terminator. Both then hold the type byte, description, terminator and
// data. A type above 20 is stored as 0, as the expected prefix for type 21 shows.
TEST(Id3v2Frames, PictureLayoutsPerVersion) {
    const QByteArray jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    struct Case {
        TID3v2FrameVersions v;
        QString mime;
        int type;
        QByteArray expectPrefix;
    } cases[] = {
        {FV_2, QStringLiteral("image/png"), 3, QByteArray("\0PNG\x03x\0", 7)},
        {FV_2, QStringLiteral("image/jpeg"), 3, QByteArray("\0JPG\x03x\0", 7)},
        {FV_3, QStringLiteral("image/jpeg"), 21, QByteArray("\0image/jpeg\0\0x\0", 15)},
    };
    for (const Case& c : cases) {
        TID3v2Frame f(c.v == FV_2 ? "PIC" : "APIC", c.v);
        f.SetPicture(c.mime, uint8_t(c.type), QStringLiteral("x"), jpeg);
        EXPECT_EQ(f.GetData(), c.expectPrefix + jpeg);
        QString mime, desc;
        uint8_t type = 99;
        // GetPicture appends to the given array rather than replacing it, which the "keep" prefix
        // checks.
        QByteArray pic("keep");
        ASSERT_TRUE(f.GetPicture(&mime, &type, &desc, &pic));
        EXPECT_EQ(pic, QByteArray("keep") + jpeg);
        EXPECT_EQ(desc, QStringLiteral("x"));
        EXPECT_EQ(type, c.type > 20 ? 0 : c.type);
    }
    // A picture frame with no image data is reported as unreadable.
    TID3v2Frame empty("APIC", FV_3);
    empty.SetPicture(QStringLiteral("image/jpeg"), 3, QString(), QByteArray());
    QString mime, desc;
    uint8_t type = 0;
    QByteArray pic;
    EXPECT_FALSE(empty.GetPicture(&mime, &type, &desc, &pic));
}

TEST(Id3v2Frames, SettingTextOnA24FrameClearsUnsyncAndDataLength) {
    // Flags: unsynchronised (0x02) and data-length (0x01); content is 4 length bytes + text.
    const QByteArray content = bytes({0, 0, 0, 3, 0, 'a', 'b'});
    // Second flag byte 0x03 marks the frame as unsynchronised with a data-length indicator. The
    // four length bytes state the 3 decoded bytes, and GetText skips them.
    TID3v2Frame f = readFrame("TIT2", FV_4, content, 0, 0x03);
    EXPECT_EQ(f.GetText(), QStringLiteral("ab"));
    // Setting text drops both flags, so the written frame holds only the encoding byte and "xyz",
    // with size 4 and zero flags.
    f.SetText(QStringLiteral("xyz"));
    EXPECT_FALSE(f.GetFlag(FF_Unsync));
    EXPECT_FALSE(f.GetFlag(FF_DataLength));
    QByteArray out;
    f.WriteToStream(out);
    EXPECT_EQ(out, QByteArray("TIT2") + bytes({0, 0, 0, 4, 0, 0, 0, 'x', 'y', 'z'}));
}

TEST(Id3v2Frames, FlagsPerVersionAndGrouping) {
    // Flag 0x80 in the first byte preserves the frame on tag alteration; 0x20 in the second marks
    // grouping. The group byte 7 comes before the text and is not part of it.
    TID3v2Frame f3 = readFrame("TIT2", FV_3, bytes({7, 0, 'g'}), 0x80, 0x20);
    EXPECT_TRUE(f3.GetFlagTagAlterPreservation());
    EXPECT_TRUE(f3.GetFlagGroupingIdentity());
    EXPECT_EQ(f3.GroupID(), 7);
    EXPECT_EQ(f3.GetText(), QStringLiteral("g"));
    QByteArray out;
    f3.WriteToStream(out);
    // Written back with the same flags and group byte, the size of 3 counts the group byte.
    EXPECT_EQ(out, QByteArray("TIT2") + bytes({0, 0, 0, 3, 0x80, 0x20, 7, 0, 'g'}));

    // Compressed 2.3 frames are kept raw and written back byte for byte.
    TID3v2Frame raw = readFrame("TIT2", FV_3, bytes({1, 2, 3, 4}), 0, 0x80);
    // 0x80 in the second flag byte marks compression. Such a frame is not parsed, gives no text
    // and keeps its bytes as read.
    EXPECT_FALSE(raw.Parsable());
    EXPECT_EQ(raw.GetText(), QString());
    out.clear();
    raw.WriteToStream(out);
    EXPECT_EQ(out, QByteArray("TIT2") + bytes({0, 0, 0, 4, 0, 0x80, 1, 2, 3, 4}));

    // 2.2 frames have no flag bytes, so a grouping flag set on one is not kept.
    TID3v2Frame f2("TT2", FV_2);
    f2.SetFlagGroupingIdentity(true);
    EXPECT_FALSE(f2.GetFlagGroupingIdentity());
}

TEST(Id3v2Frames, SizePastTheEndIsAReadErrorWithoutAllocation) {
    // A frame claiming 2 GB in a 20-byte buffer.
    const QByteArray buf = bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0}) + QByteArray(10, 'x');
    // The size 0x7FFFFFFF reaches past the 16 bytes that follow, so the read fails before any
    // content is taken.
    TID3v2Frame f("TIT2", FV_3);
    qsizetype pos = 0;
    EXPECT_FALSE(f.ReadFromStream(buf, &pos));
    // A 2.2 size needs three bytes; two are not enough to read a header.
    TID3v2Frame g("TT2", FV_2);
    pos = 0;
    EXPECT_FALSE(g.ReadFromStream(bytes({0xFF, 0xFF}), &pos));
}

// Identifiers depend on the major version: the year frame has a different name in each, and some
// frames have no 2.2 name at all, which comes back empty. An identifier in lower case is not
// accepted and reads back as "XXXX". The frame type is chosen from the identifier, and an unlisted
// one is FT_UNKNOWN.
TEST(Id3v2Frames, IdentifierTable) {
    EXPECT_EQ(FrameIdString(IDv2_YEAR, 2), QByteArray("TYE"));
    EXPECT_EQ(FrameIdString(IDv2_YEAR, 3), QByteArray("TYER"));
    EXPECT_EQ(FrameIdString(IDv2_YEAR, 4), QByteArray("TDRC"));
    EXPECT_EQ(FrameIdString(IDv2_FILEOWNER, 2), QByteArray());
    EXPECT_EQ(FrameIdFromString("TDRC", 4), IDv2_YEAR);
    EXPECT_EQ(FrameIdFromString("PIC", 2), IDv2_PICTURE);
    EXPECT_EQ(FrameIdString(IDv2_SIZE, 3), QByteArray("TSIZ"));
    EXPECT_EQ(TID3v2Frame("tit2", FV_3).IDString(), QByteArray("XXXX"));
    EXPECT_EQ(TID3v2Frame("WOAR", FV_3).GetFrameType(), FT_URLFrame);
    EXPECT_EQ(TID3v2Frame("TXX", FV_2).GetFrameType(), FT_UserTextFrame);
    EXPECT_EQ(TID3v2Frame("APIC", FV_4).GetFrameType(), FT_PictureFrame);
    EXPECT_EQ(TID3v2Frame("MCDI", FV_3).GetFrameType(), FT_UNKNOWN);
}
