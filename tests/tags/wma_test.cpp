// WMA attributes through our own ASF header code, against mutagen, ffprobe and ffmpeg's
// wmav2 files.
#include "field_fixtures.h"
#include "support/TestSupport.h"
#include "tags/AsfTags.h"
#include "tags/TagFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using testsupport::run;

namespace {

constexpr auto readAll = testsupport::readFile;
constexpr auto sha = testsupport::fileSha256;
// A hash of the decoded samples, so the tests can show that a tag write leaves the audio as it was
// even though the file's bytes change.
QByteArray pcmHash(const QString& path) {
    return testsupport::decodedPcmSha256(path);
}
// Runs an inline python3 script with the file as its only argument and returns its output.
QString python(const QString& script, const QString& path) {
    return testsupport::python3(script, {path});
}
using testsupport::fakeJpeg;

class WmaTest : public ::testing::Test {
protected:
    // One second of a 440 Hz stereo tone at 44.1 kHz, encoded as wmav2 at 128 kbit/s with the
    // artist set; the first test checks each of these values.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath("a.wma");
        ASSERT_TRUE(
            testsupport::makeTone(file_, 1.0, 440, 44100, 2,
                                  {"-c:a", "wmav2", "-b:a", "128k", "-metadata", "artist=Art"}));
    }
    QTemporaryDir dir_;
    QString file_;
};

TEST_F(WmaTest, ReadsFfmpegFileWithHeaderValues) {
    TWMATag tag;
    // LoadFromFile returns 0 on success; ffmpeg's artist turns up under the ASF name "Author".
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.ReadFrameByNameAsText("Author"), "Art");
    EXPECT_NEAR(tag.GetBitRate(), 128, 3);
    EXPECT_EQ(tag.ReadFrameByNameAsText("Playtime"), "00:01");
    EXPECT_FALSE(tag.FCodecInfo.isEmpty());
    // An attribute the file does not have reads as empty text.
    EXPECT_EQ(tag.ReadFrameByNameAsText("nothing"), "");
}

TEST_F(WmaTest, WriteIsReadByMutagenAndFfprobeAndKeepsAudio) {
    const QByteArray pcm = pcmHash(file_);
    TagWriteRequest req;
    req.set = {{"title", QString::fromUtf8("Grüße")},
               {"artist", "Orig"},
               {"album", "Alb"},
               {"track", "4"},
               {"composer", "Comp"},
               {"comment", "Desc"}};
    // A 20,000-byte picture of type 3 with a MIME type and a description, so every part of the
    // picture value is checked.
    req.cover = TagPicture{"image/jpeg", 3, "front", fakeJpeg(20000)};
    QString err;
    ASSERT_TRUE(tagfields::writeWma(file_, req, &err)) << err.toStdString();
    EXPECT_EQ(pcmHash(file_), pcm);
    // The script parses WM/Picture itself: byte 0 is the type, bytes 1 to 4 the little-endian
    // size, then the MIME type and description as UTF-16 up to their double zero. Printing both
    // the declared size and the bytes left after the texts shows that they agree.
    EXPECT_EQ(
        python("import sys,mutagen.asf as m\nf=m.ASF(sys.argv[1])\nv=f['WM/Picture'][0].value\n"
               "def z(b,o):\n i=o\n while b[i:i+2]!=b'\\0\\0': i+=2\n"
               " return b[o:i].decode('utf-16-le'),i+2\n"
               "mime,o=z(v,5)\ndesc,o=z(v,o)\nn=int.from_bytes(v[1:5],'little')\n"
               "print(f['Title'][0],f['Author'][0],f['WM/AlbumTitle'][0],"
               "f['Description'][0],v[0],mime,n,len(v)-o,desc)",
               file_),
        QString::fromUtf8("Grüße Orig Alb Desc 3 image/jpeg 20000 20000 front"));
    const auto probe = run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title,album",
                                       "-of", "default=nw=1", file_});
    // The literal is split after the escapes because a following 'e' would otherwise be read as a
    // further hex digit of the last escape.
    EXPECT_TRUE(probe.out.contains("TAG:title=Gr\xC3\xBC\xC3\x9F"
                                   "e"))
        << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains("TAG:album=Alb"));
    TagFieldSet s;
    ASSERT_TRUE(tagfields::readWma(file_, &s, &err));
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].data, fakeJpeg(20000));
    EXPECT_EQ(s.fields.value("composer"), "Comp");
}

TEST_F(WmaTest, LargePictureGoesToTheMetadataLibrary) {
    const QByteArray pcm = pcmHash(file_);
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    // AddCoverArtFrame returns the new frame's index, or a negative value on failure.
    ASSERT_GE(tag.AddCoverArtFrame(fakeJpeg(300000), "image/jpeg", 3, ""), 0);
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    EXPECT_EQ(pcmHash(file_), pcm);
    // Worked number: 300,000 picture bytes plus 1 type byte and 4 size bytes, 22 bytes for
    // "image/jpeg" as UTF-16 with its zero, and 2 for the empty description's zero.
    EXPECT_EQ(python("import sys,mutagen.asf as m;f=m.ASF(sys.argv[1]);"
                     "print(len(f['WM/Picture'][0].value))",
                     file_),
              QString::number(300000 + 5 + 22 + 2)); // type, size, MIME, empty description
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(file_), 0);
    EXPECT_EQ(again.CoverArtCount(), 1);
    QByteArray pic;
    QString mime;
    int type = 0;
    // Cover indexes count pictures only, so they are turned into frame indexes before the picture
    // is read.
    ASSERT_TRUE(again.GetCoverArtFromFrame(again.GetFrameIndexOfCoverArtIndex(0), &pic, &mime,
                                           &type, nullptr));
    EXPECT_EQ(pic, fakeJpeg(300000));
}

TEST_F(WmaTest, ReadsWhatMutagenWroteAndKeepsUntouchedAttributes) {
    // Mutagen writes attributes of several ASF types: a string, a DWORD, a byte array and a bool.
    python("import sys,mutagen.asf as m;f=m.ASF(sys.argv[1]);"
           "f['WM/AlbumArtist']='AA';f['WM/TrackNumber']=[m.ASFDWordAttribute(9)];"
           "f['WM/Custom']=[m.ASFByteArrayAttribute(b'\\x01\\x02')];"
           "f['WM/Flag']=[m.ASFBoolAttribute(True)];f.save()",
           file_);
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/AlbumArtist"), "AA");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/TrackNumber"), "9");
    // Snapshots every attribute but Title, so that after the edit everything except the two
    // changed names can be compared by value.
    const QString before =
        python("import sys,mutagen.asf as m;f=m.ASF(sys.argv[1]);"
               "print(sorted((k,repr(v)) for k,v in f.tags.items() if k not in ('Title',)))",
               file_);
    tag.SetTextFrameText("Title", "Changed");
    tag.SetTextFrameText("WM/Year", "2020");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    const QString after = python(
        "import sys,mutagen.asf as m;f=m.ASF(sys.argv[1]);"
        "print(sorted((k,repr(v)) for k,v in f.tags.items() if k not in ('Title','WM/Year')))",
        file_);
    EXPECT_EQ(after, before);
    const QByteArray bytes = readAll(file_);
    // The untouched byte array and bool attributes are still there byte for byte.
    EXPECT_TRUE(bytes.contains(QByteArray("W\0M\0/\0C\0u\0s\0t\0o\0m\0\0\0\1\0\2\0\1\2", 24)));
    // Setting a text to empty removes the attribute rather than storing an empty string.
    tag.SetTextFrameText("Title", "");
    ASSERT_EQ(tag.SaveToFile(file_), 0);
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(file_), 0);
    for (const TWMATagFrame& f : again.Frames)
        EXPECT_NE(f.Name.toLower(), "title");
    // The lookup ignores case, since "wm/year" finds the year written as "WM/Year".
    EXPECT_EQ(again.ReadFrameByNameAsText("wm/year"), "2020");
}

// ffmpeg writes title and artist into the content description and again as attributes; an
// edit changes every copy, clearing removes them all, and other attributes stay as they were.
TEST_F(WmaTest, EditOfAnFfmpegFileLeavesNoStaleCopy) {
    const QString file = dir_.filePath("dup.wma");
    ASSERT_TRUE(testsupport::makeTone(file, 1.0, 440, 44100, 2,
                                      {"-c:a", "wmav2", "-metadata", "title=Old T", "-metadata",
                                       "artist=Old A", "-metadata", "album=Kept"}));
    const QJsonObject before = fieldfix::mutagenKeys(file);
    // The author appears twice in mutagen's view, which is what makes a stale copy possible.
    ASSERT_EQ(before.value("Author").toArray().size(), 2); // the fixture has the duplicates
    TagWriteRequest req;
    req.set = {{"title", "New T"}, {"artist", "New A"}};
    QString err;
    ASSERT_TRUE(writeTagFieldSet(file, req, &err)) << err.toStdString();

    const QJsonObject after = fieldfix::mutagenKeys(file);
    int titles = 0;
    // Walks every key: no value anywhere may still hold the old title or artist, and each key that
    // is "title" in any case holds only the new one.
    for (auto it = after.begin(); it != after.end(); ++it) {
        for (const QJsonValue& v : it.value().toArray()) {
            EXPECT_NE(v.toString(), "Old T") << it.key().toStdString();
            EXPECT_NE(v.toString(), "Old A") << it.key().toStdString();
        }
        if (it.key().toLower() == "title") {
            ++titles;
            for (const QJsonValue& v : it.value().toArray())
                EXPECT_EQ(v.toString(), "New T");
        }
    }
    EXPECT_GE(titles, 1);
    // Both copies of the author are changed, not just the first.
    EXPECT_EQ(after.value("Author").toArray(), (QJsonArray{"New A", "New A"}));
    for (const char* kept : {"WM/AlbumTitle", "WM/EncodingSettings"})
        EXPECT_EQ(after.value(QLatin1String(kept)), before.value(QLatin1String(kept))) << kept;
    QMap<QString, QString> probe = fieldfix::probeTags(file);
    EXPECT_EQ(probe.value("title"), "New T");
    EXPECT_EQ(probe.value("artist"), "New A");
    EXPECT_EQ(probe.value("album"), "Kept");

    // An empty title clears it from every place it was stored, while the artist stays.
    req.set = {{"title", QString()}};
    ASSERT_TRUE(writeTagFieldSet(file, req, &err)) << err.toStdString();
    for (const QString& key : fieldfix::mutagenKeys(file).keys())
        EXPECT_NE(key.toLower(), "title");
    probe = fieldfix::probeTags(file);
    EXPECT_FALSE(probe.contains("title"));
    EXPECT_EQ(probe.value("artist"), "New A");
}

// The content description and the extended content description give each text 16 bits of
// length; a longer title goes to the metadata library instead of spilling into the artist.
TEST_F(WmaTest, TextBeyond16BitLengthsMovesToTheMetadataLibrary) {
    const QString file = dir_.filePath("long.wma");
    ASSERT_TRUE(testsupport::makeTone(
        file, 1.0, 440, 44100, 2,
        {"-c:a", "wmav2", "-metadata", "title=Short", "-metadata", "artist=Art"}));
    const QByteArray pcm = pcmHash(file);
    // As UTF-16 with its zero the title needs 65,538 bytes, just over the 65,535 that a 16-bit
    // length can count.
    const QString title = QStringLiteral("abcdefgh").repeated(4096); // 32,768 characters
    TagWriteRequest req;
    req.set = {{"title", title}, {"album", "Alb"}};
    QString err;
    ASSERT_TRUE(writeTagFieldSet(file, req, &err)) << err.toStdString();
    EXPECT_EQ(pcmHash(file), pcm);

    TagFieldSet s;
    ASSERT_TRUE(readTagFieldSet(file, &s, &err)) << err.toStdString();
    EXPECT_EQ(s.fields.value("title"), title);
    EXPECT_EQ(s.fields.value("artist"), "Art");
    EXPECT_EQ(s.fields.value("album"), "Alb");
    const QJsonObject keys = fieldfix::mutagenKeys(file);
    EXPECT_EQ(keys.value("Title").toArray(), QJsonArray{title});
    // The artist keeps both its copies and its text through the move of the title.
    EXPECT_EQ(keys.value("Author").toArray(), (QJsonArray{"Art", "Art"}));
    const QMap<QString, QString> probe = fieldfix::probeTags(file);
    EXPECT_EQ(probe.value("artist"), "Art");
    EXPECT_EQ(probe.value("album"), "Alb");

    // A short title again replaces the long one for every reader.
    req.set = {{"title", "Short again"}};
    ASSERT_TRUE(writeTagFieldSet(file, req, &err)) << err.toStdString();
    EXPECT_EQ(fieldfix::probeTags(file).value("title"), "Short again");
    EXPECT_EQ(fieldfix::mutagenKeys(file).value("Title").toArray(), QJsonArray{"Short again"});
}

TEST_F(WmaTest, NameNoObjectCanHoldIsRefused) {
    const QByteArray before = sha(file_);
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(file_), 0);
    // A 40,000-character name needs 80,002 bytes as UTF-16 with its zero, more than a 16-bit name
    // length can hold.
    tag.SetTextFrameText(QString(40000, QLatin1Char('n')), "v");
    EXPECT_EQ(tag.SaveToFile(file_), TWMATag::kTooLong);
    // The refused save leaves the file's bytes as they were.
    EXPECT_EQ(sha(file_), before);
}

TEST_F(WmaTest, WritingABAReturnsToTheFirstFile) {
    // Each write sets the title and genre to the same text and replaces the cover, then returns
    // the file's hash.
    auto write = [&](const QString& title, int pic) {
        TagWriteRequest req;
        req.set = {{"title", title}, {"genre", title}};
        req.cover = TagPicture{"image/jpeg", 3, "", fakeJpeg(pic)};
        QString err;
        EXPECT_TRUE(tagfields::writeWma(file_, req, &err)) << err.toStdString();
        return sha(file_);
    };
    const QByteArray a = write("A", 1000);
    // A longer text and a 70,000-byte picture, too large for a 16-bit value length, change the
    // header's layout between the two writes of A.
    write("Bbbbbb", 70000);
    // Going back to A must give the same bytes, so nothing from the B layout may remain.
    EXPECT_EQ(write("A", 1000), a);
}

// ASF stores the first three GUID fields little-endian.
QByteArray asfGuid(const char* text) {
    // toRfc4122 gives all sixteen bytes big-endian; the three reversals flip the 4-, 2- and 2-byte
    // fields. Worked example: "00112233-4455-6677-8899-AABBCCDDEEFF" becomes 33 22 11 00 55 44 77
    // 66 followed by 88 99 AA BB CC DD EE FF as written.
    QByteArray g = QUuid(QString::fromLatin1(text)).toRfc4122();
    std::reverse(g.begin(), g.begin() + 4);
    std::reverse(g.begin() + 4, g.begin() + 6);
    std::reverse(g.begin() + 6, g.begin() + 8);
    return g;
}

// Writes the lowest byte first and keeps only the given count; for example 0x0102 over 4 bytes
// gives 02 01 00 00.
QByteArray littleEndian(uint64_t v, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

// A bare ASF header around the given objects, with a nonsense object count and some bytes
// after it that stand for the audio.
QByteArray asfHeader(const QByteArray& objects) {
    // The size counts the 30 bytes of GUID, size, count and two reserved bytes plus the objects,
    // but not the 18 bytes after them.
    return asfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + littleEndian(30 + objects.size(), 8) +
           littleEndian(0x4F1A2B3C, 4) + QByteArray("\x01\x02", 2) + objects +
           QByteArray(18, '\x55');
}

// A content description object: the five lengths, then the bytes they count; cutTo makes
// the object that many bytes long whatever the lengths say.
QByteArray contentDescription(std::initializer_list<uint16_t> lengths, const QByteArray& strings,
                              int cutTo = -1) {
    QByteArray body;
    for (uint16_t n : lengths)
        body += littleEndian(n, 2);
    body += strings;
    // Truncating to cutTo - 24 leaves room for the 24-byte GUID and size; cutTo 30 keeps only 6
    // body bytes, that is three of the five lengths.
    if (cutTo >= 0)
        body.truncate(cutTo - 24);
    return asfGuid("75B22633-668E-11CF-A6D9-00AA0062CE6C") + littleEndian(24 + body.size(), 8) +
           body;
}

// An extended content description object with one record per name, ASF type and value.
QByteArray extendedContent(const QList<std::tuple<QString, uint16_t, QByteArray>>& records) {
    QByteArray body = littleEndian(records.size(), 2);
    for (const auto& [name, type, value] : records) {
        // utf16() ends in a zero, so (size + 1) * 2 bytes take in the name's closing zero; "A"
        // gives 4 bytes.
        const QByteArray n(reinterpret_cast<const char*>(name.utf16()), (name.size() + 1) * 2);
        body += littleEndian(n.size(), 2) + n + littleEndian(type, 2) +
                littleEndian(value.size(), 2) + value;
    }
    return asfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850") + littleEndian(24 + body.size(), 8) +
           body;
}

// Sorted so that comparing two tags ignores their order; FileSize is dropped because a save
// changes the file's size.
QList<std::tuple<QString, uint8_t, QByteArray>> attributesButFileSize(const TWMATag& tag) {
    QList<std::tuple<QString, uint8_t, QByteArray>> out;
    for (const TWMATagFrame& f : tag.Frames)
        if (f.Name != "FileSize")
            out.append({f.Name, f.Format, f.Stream});
    std::sort(out.begin(), out.end());
    return out;
}

// A header extension around the given objects.
QByteArray headerExtension(const QByteArray& objects) {
    // 46 counts the 24-byte object head, the second GUID, the 2-byte field and the 4-byte length
    // of the objects.
    return asfGuid("5FBF03B5-A92E-11CF-8EE3-00C00C205365") + littleEndian(46 + objects.size(), 8) +
           asfGuid("ABD3D211-A9BA-11CF-8EE6-00C00C205365") + littleEndian(6, 2) +
           littleEndian(objects.size(), 4) + objects;
}

// A metadata object with one text record per name, for stream 0 in no particular language.
QByteArray metadata(const QList<QPair<QString, QString>>& texts) {
    QByteArray body = littleEndian(texts.size(), 2);
    for (const auto& [name, text] : texts) {
        TWMATagFrame value;
        value.SetAsText(text);
        const QByteArray n(reinterpret_cast<const char*>(name.utf16()), (name.size() + 1) * 2);
        // Each record holds 4 zero bytes for the fields ahead of the name length, a name length,
        // type 0, a 4-byte value length, the name and a value encoded by SetAsText, so it matches
        // what the tag code writes for text.
        body += littleEndian(0, 4) + littleEndian(n.size(), 2) + littleEndian(0, 2) +
                littleEndian(value.Stream.size(), 4) + n + value.Stream;
    }
    return asfGuid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA") + littleEndian(24 + body.size(), 8) +
           body;
}

// The attributes a file shows, as "name=text" in the order read.
QStringList shown(const TWMATag& tag) {
    QStringList out;
    for (const TWMATagFrame& f : tag.Frames)
        if (f.origin != TWMATagFrame::Origin::ReadOnly)
            out << f.Name + "=" + f.GetAsText();
    return out;
}

// What a damaged or odd header shows is what a save writes: the saved file reads back with
// the same attributes, and its size attribute is its new size.
TEST(WmaOddHeaders, ReadBackTheSameAfterASave) {
    // ab is UTF-16 "ab" with no closing zero; c is "c" with its zero.
    const QByteArray ab("a\0b\0", 4);
    const QByteArray c("c\0\0\0", 4);
    const struct {
        const char* what;
        QByteArray header;
        QStringList shows;
    } cases[] = {
        {"object too short for its five lengths",
         asfHeader(contentDescription({4, 0, 0x4100, 0, 0}, {}, 30)),
         {}},
        {"copyright beyond the object",
         asfHeader(contentDescription({4, 4, 0x4100, 0, 0}, ab + ab)),
         {"Title=ab", "Author=ab"}},
        {"title without its closing zero",
         asfHeader(contentDescription({4, 0, 0, 0, 0}, ab)),
         {"Title=ab"}},
        {"text after the closing zero",
         asfHeader(contentDescription({8, 0, 0, 0, 0}, QByteArray("a\0\0\0b\0", 6) + ab)),
         {"Title=a"}},
        {"odd length",
         asfHeader(contentDescription({3, 2, 0, 0, 0}, QByteArray("a\0bc\0", 5))),
         {"Title=a", "Author=c"}},
        {"only zeros",
         asfHeader(contentDescription({4, 4, 0, 0, 0}, QByteArray(4, '\0') + ab)),
         {"Author=ab"}},
        {"attributes with an empty value and of an unknown type",
         asfHeader(extendedContent({{"WM/Empty", 0, {}}, {"", 0, {}}, {"WM/Odd", 9, "xy"}})),
         {"WM/Empty=", "=", "WM/Odd=0"}},
        {"two content descriptions",
         asfHeader(contentDescription({4, 0, 0, 0, 0}, ab) +
                   contentDescription({4, 0, 0, 0, 0}, c)),
         {"Title=ab", "Title=c"}},
        {"two extended content descriptions",
         asfHeader(extendedContent({{"A", 0, ab}}) + extendedContent({{"B", 0, c}})),
         {"A=ab", "B=c"}},
        {"two header extensions",
         asfHeader(headerExtension(metadata({{"A", "x"}})) +
                   headerExtension(metadata({{"B", "y"}}))),
         {"A=x", "B=y"}},
        {"metadata before a damaged object",
         asfHeader(headerExtension(metadata({{"A", "x"}}) + QByteArray(16, 'g') +
                                   littleEndian(0x7FFFFFFF, 8))),
         {"A=x"}},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("odd.wma");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeFile(file, c.header));
        TWMATag first;
        // A damaged or odd header still loads without error.
        ASSERT_EQ(first.LoadFromFile(file), TWMATag::kOk);
        EXPECT_EQ(shown(first), c.shows);
        ASSERT_EQ(first.SaveToFile(file), TWMATag::kOk) << first.LastError().toStdString();
        TWMATag again;
        ASSERT_EQ(again.LoadFromFile(file), TWMATag::kOk);
        // The saved file must read back with the same names, types and values as first showed.
        EXPECT_EQ(attributesButFileSize(again), attributesButFileSize(first));
        // The size attribute written by the save matches the new file's size on disk.
        EXPECT_EQ(again.ReadAsInteger("FileSize"), uint64_t(QFileInfo(file).size()));
    }
}

TEST(WmaFrames, ValueEncodings) {
    TWMATagFrame f;
    f.SetAsText("ab");
    // Text is stored as UTF-16 with a closing zero, 6 bytes for "ab".
    EXPECT_EQ(f.Stream, QByteArray("a\0b\0\0\0", 6));
    EXPECT_EQ(f.GetAsText(), "ab");
    f.SetAsInteger(7, WMT_TYPE_WORD);
    EXPECT_EQ(f.Stream.size(), 2);
    EXPECT_EQ(f.GetAsText(), "7");
    // Only integer types are accepted, so the frame keeps its WORD type.
    f.SetAsInteger(9, WMT_TYPE_BINARY); // not an integer type: unchanged
    EXPECT_EQ(f.Format, WMT_TYPE_WORD);
    TWMATag tag;
    const int i = tag.AddCoverArtFrame(QByteArray("PIC"), "image/jpeg", 3, "");
    const QByteArray v = tag.Frames[i].Stream;
    EXPECT_EQ(v.mid(51, 2), QByteArray("\0\0", 2)); // empty description at 29 + 22
    EXPECT_EQ(v.mid(53), QByteArray("PIC"));
    // A copy of the picture frame renamed to upper case does not raise the picture count.
    tag.Frames.append(tag.Frames[i]);
    tag.Frames.back().Name = "WM/PICTURE";
    EXPECT_EQ(tag.CoverArtCount(), 1);
    // Loading and saving a path that does not exist both return 1.
    EXPECT_EQ(tag.LoadFromFile("/nonexistent/x.wma"), 1);
    EXPECT_EQ(tag.SaveToFile("/nonexistent/x.wma"), 1);
}

} // namespace

namespace {

// A metadata library object with one record per name, ASF type, stream and value.
QByteArray library(const QList<std::tuple<QString, uint16_t, uint16_t, QByteArray>>& records) {
    // Each record has a 2-byte zero, the stream, a name length, the type, a 4-byte value length,
    // the name and the value; the 4-byte length is what lets a value exceed 65,535 bytes.
    QByteArray body = littleEndian(records.size(), 2);
    for (const auto& [name, type, stream, value] : records) {
        const QByteArray n(reinterpret_cast<const char*>(name.utf16()), (name.size() + 1) * 2);
        body += littleEndian(0, 2) + littleEndian(stream, 2) + littleEndian(n.size(), 2) +
                littleEndian(type, 2) + littleEndian(value.size(), 4) + n + value;
    }
    return asfGuid("44231C94-9498-49D1-A141-1D134E457054") + littleEndian(24 + body.size(), 8) +
           body;
}

// A WM/Picture value as the file holds it: type, size, MIME and description (UTF-16, with
// their zeros as given), picture, and whatever follows.
QByteArray pictureValue(uint8_t type, uint32_t size, const QByteArray& texts,
                        const QByteArray& data, const QByteArray& after = {}) {
    // The size is written as given, separate from the data, so a case can declare more bytes than
    // follow.
    return QByteArray(1, char(type)) + littleEndian(size, 4) + texts + data + after;
}

// Unlike attributesButFileSize, keeps frames unsorted, so the comparison also checks their order.
QList<std::tuple<QString, uint8_t, QByteArray>> attributesInOrder(const TWMATag& tag) {
    QList<std::tuple<QString, uint8_t, QByteArray>> out;
    for (const TWMATagFrame& f : tag.Frames)
        out.append({f.Name, f.Format, f.Stream});
    return out;
}

} // namespace

// A tag read only to be looked at reads its pictures straight from the file into their
// values, and only when the picture runs to the value's end; every value, odd ones too,
// comes out as the ordinary read gives it, and such a tag is never saved.
TEST(WmaPictures, ReadForDisplayGivesWhatTheOrdinaryReadGives) {
    // More than 70,000 bytes, too large for a 16-bit value length, so this picture appears only in
    // the library object.
    const QByteArray jpeg = "\xFF\xD8\xFF\xE0" + QByteArray(70000, '\x5A') + "\xFF\xD9";
    const QByteArray small = "\xFF\xD8" + QByteArray(300, '\x11');
    const QByteArray mime("i\0/\0j\0\0\0", 8), desc("d\0\0\0", 4);
    const QByteArray texts = mime + desc;
    const QString pic = QStringLiteral("WM/Picture");
    // More records than the walk for pictures reads one by one; the last picture is then
    // read with the header.
    QList<std::tuple<QString, uint16_t, QByteArray>> many;
    // Three thousand one-byte records come before the final small picture.
    for (int i = 0; i < 3000; ++i)
        many.append({QStringLiteral("N%1").arg(i), 1, QByteArray("v")});
    many.append({pic, 1, pictureValue(3, small.size(), texts, small)});
    // Worked counts: a declared size of 9999 over 301 bytes, a description without its zero, a
    // picture of stream 1 and one of text type each give no picture; extra bytes after a picture,
    // an odd text length and an empty picture each still give one.
    const struct {
        const char* what;
        QByteArray header;
        int pictures; // how many the field set shows
    } cases[] = {
        {"pictures in both objects, with other attributes around them",
         asfHeader(
             extendedContent({{"A", 0, QByteArray("a\0\0\0", 4)},
                              {pic, 1, pictureValue(4, small.size(), texts, small)},
                              {"B", 1, QByteArray("bin")}}) +
             headerExtension(metadata({{"M", "x"}}) +
                             library({{"L", 1, 0, "zz"},
                                      {pic, 1, 0, pictureValue(3, jpeg.size(), texts, jpeg)},
                                      {pic, 1, 0, pictureValue(5, small.size(), texts, small)}}))),
         3},
        {"bytes after the picture",
         asfHeader(headerExtension(
             library({{pic, 1, 0, pictureValue(3, jpeg.size(), texts, jpeg, "tail")}}))),
         1},
        {"a picture size beyond the value",
         asfHeader(extendedContent({{pic, 1, pictureValue(3, 9999, texts, small)}})), 0},
        {"a description without its zero",
         asfHeader(extendedContent({{pic, 1, pictureValue(3, small.size(), mime + "d", small)}})),
         0},
        {"an odd number of text bytes",
         asfHeader(extendedContent(
             {{pic, 1, pictureValue(3, small.size(), mime + QByteArray("d\0\0\0\0", 5), small)}})),
         1},
        {"an empty picture", asfHeader(extendedContent({{pic, 1, pictureValue(3, 0, texts, {})}})),
         1},
        {"a picture of another stream and one that is text",
         asfHeader(
             headerExtension(library({{pic, 1, 1, pictureValue(3, jpeg.size(), texts, jpeg)},
                                      {pic, 0, 0, pictureValue(3, small.size(), texts, small)}}))),
         0},
        {"pictures before and after thousands of records",
         asfHeader(
             headerExtension(library({{pic, 1, 0, pictureValue(3, jpeg.size(), texts, jpeg)}})) +
             extendedContent(many)),
         2},
        {"a damaged object after the picture",
         asfHeader(
             headerExtension(library({{pic, 1, 0, pictureValue(3, jpeg.size(), texts, jpeg)}}) +
                             QByteArray(16, 'g') + littleEndian(0x7FFFFFFF, 8))),
         1},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("p.wma");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeFile(file, c.header));
        TWMATag ordinary, display;
        ASSERT_EQ(ordinary.LoadFromFile(file), TWMATag::kOk);
        // The same file loaded for display only; its frames must come out as the ordinary load
        // gives them, in the same order.
        ASSERT_EQ(display.LoadFromFile(file, TWMATag::LoadMode::ReadOnly), TWMATag::kOk);
        EXPECT_EQ(attributesInOrder(display), attributesInOrder(ordinary));
        TagFieldSet set;
        QString error;
        // The field set's pictures are compared one by one with what the ordinary tag returns for
        // the same cover index.
        ASSERT_TRUE(readTagFieldSet(file, &set, &error)) << error.toStdString();
        ASSERT_EQ(set.pictures.size(), c.pictures);
        for (int i = 0; i < c.pictures; ++i) {
            QByteArray data;
            QString m, d;
            int type = 0;
            ASSERT_TRUE(ordinary.GetCoverArtFromFrame(ordinary.GetFrameIndexOfCoverArtIndex(i),
                                                      &data, &m, &type, &d));
            EXPECT_TRUE(set.pictures[i].data == data);
            EXPECT_EQ(set.pictures[i].type, type);
            EXPECT_EQ(set.pictures[i].mime, m);
            EXPECT_EQ(set.pictures[i].description, d);
        }
        const QByteArray before = readAll(file);
        // A tag loaded for display refuses to save, reports an error and leaves the file's bytes
        // untouched.
        EXPECT_EQ(display.SaveToFile(file), TWMATag::kFailed);
        EXPECT_FALSE(display.LastError().isEmpty());
        EXPECT_TRUE(readAll(file) == before);
    }
}
