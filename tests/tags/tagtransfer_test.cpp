// Tag transfer from MP3 and FLAC sources into every target format, checked with mutagen.
// Every other source format is covered by the conversion tests.
#include "tagpanel_fixtures.h"
#include "tags/TagTransfer.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// names holds the target's key for each field in kFields, in the same order, so index i of both
// refers to the same value.
struct TargetNames {
    const char* ext;
    // title, album, artist, album artist, composer, genre, year, track, comment, copyright
    const char* names[10];
};

// This order is the one that expectRecord walks through and that every TargetNames table must
// follow.
const char* const kFields[10] = {"title", "album", "artist", "albumartist", "composer",
                                 "genre", "year",  "track",  "comment",     "copyright"};

class TagTransfer : public ::testing::Test {
protected:
    // Every test reads results back through mutagen, so the fixture is skipped without it. The
    // front and back JPEGs differ in size and colour, so their checksums tell them apart.
    void SetUp() override {
        if (!tpfix::haveMutagen())
            GTEST_SKIP() << "python3-mutagen is not installed";
        ASSERT_TRUE(dir_.isValid());
        front_ = tpfix::writeFile(path("front.jpg"), tpfix::jpegOf(40, 30));
        back_ = tpfix::writeFile(path("back.jpg"), tpfix::jpegOf(16, 16, 0, 0, 255));
    }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // The source holds ten standard frames plus a TXXX frame, which only an MP3-to-MP3 copy is
    // expected to keep. With pictures, it carries a front cover of type 3 first and a type-4
    // picture second.
    QString taggedMp3(bool withPictures) {
        const QString p = path(withPictures ? "src.mp3" : "bare.mp3");
        EXPECT_TRUE(tpfix::makeAudio(p));
        QJsonObject tags{{"TIT2", "Song"},      {"TPE1", "Singer"},    {"TPE2", "Band"},
                         {"TALB", "Record"},    {"TYER", "1999"},      {"TRCK", "7"},
                         {"TCON", "Rock"},      {"COMM", "Remark"},    {"TCOM", "Writer"},
                         {"TCOP", "Label Ltd"}, {"TXXX:extra", "kept"}};
        QJsonObject desc{{"tags", tags}};
        if (withPictures)
            desc.insert("pictures",
                        QJsonArray{QJsonObject{{"file", front_}, {"type", 3}, {"desc", "front"}},
                                   QJsonObject{{"file", back_}, {"type", 4}, {"desc", "back"}}});
        EXPECT_TRUE(tpfix::mutagenWrite(p, desc));
        return p;
    }

    QString taggedFlac(bool withPicture) {
        const QString p = path(withPicture ? "src.flac" : "bare.flac");
        EXPECT_TRUE(tpfix::makeAudio(p));
        QJsonObject tags{{"TITLE", "Song"},       {"ARTIST", "Singer"},
                         {"Lead Artist", "Band"}, {"ALBUM", "Record"},
                         {"DATE", "2001"},        {"TRACKNUMBER", "3"},
                         {"GENRE", "Jazz"},       {"COMMENT", "Remark"},
                         {"Composer", "Writer"},  {"Recording Studio or Location", "Studio"},
                         {"EXTRA", "kept"}};
        QJsonObject desc{{"tags", tags}};
        if (withPicture)
            desc.insert("pictures",
                        QJsonArray{QJsonObject{{"file", front_}, {"type", 3}, {"desc", "cover"}}});
        EXPECT_TRUE(tpfix::mutagenWrite(p, desc));
        return p;
    }

    // Any output from an earlier case is removed first, so each case starts from a freshly made
    // file and never sees tags written before.
    QString target(const char* ext) {
        const QString p = path(QStringLiteral("out.") + QLatin1String(ext));
        QFile::remove(p);
        EXPECT_TRUE(tpfix::makeAudio(p));
        return p;
    }

    QTemporaryDir dir_;
    QString front_, back_;
};

// Pictures are compared by the checksum the fixture reports instead of by their raw bytes.
QString sha(const QJsonObject& pic) {
    return pic.value("sha").toString();
}

// What every target must hold: the record's ten values under the target's names.
void expectRecord(const QJsonObject& read, const TargetNames& t,
                  const std::map<QString, QString>& want) {
    // want.at throws if the map lacks one of the ten fields, so each map must name all of them.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tpfix::tagText(read, QLatin1String(t.names[i])), want.at(kFields[i]))
            << t.ext << " " << t.names[i];
}

// Year and genre are the values written as TYER and TCON in taggedMp3.
const std::map<QString, QString> kFromMp3 = {{"title", "Song"},      {"album", "Record"},
                                             {"artist", "Singer"},   {"albumartist", "Band"},
                                             {"composer", "Writer"}, {"genre", "Rock"},
                                             {"year", "1999"},       {"track", "7"},
                                             {"comment", "Remark"},  {"copyright", "Label Ltd"}};

const TargetNames kFlacTarget = {"flac",
                                 {"TITLE", "ALBUM", "ARTIST", "ALBUMARTIST", "COMPOSER", "GENRE",
                                  "DATE", "TRACKNUMBER", "COMMENT", "COPYRIGHT"}};
const TargetNames kOggTarget = {"ogg",
                                {"TITLE", "ALBUM", "ARTIST", "ALBUMARTIST", "COMPOSER", "GENRE",
                                 "DATE", "TRACKNUMBER", "COMMENT", "COPYRIGHT"}};
// WMA uses its own attribute names, such as Author for the artist and Description for the comment.
const TargetNames kWmaTarget = {"wma",
                                {"Title", "WM/AlbumTitle", "Author", "WM/AlbumArtist",
                                 "WM/Composer", "WM/Genre", "WM/Year", "WM/TrackNumber",
                                 "Description", "Copyright"}};

const std::map<QString, QString> kFromFlac = {
    {"title", "Song"},      {"album", "Record"},    {"artist", "Singer"}, {"albumartist", "Band"},
    {"composer", "Writer"}, {"genre", "Jazz"},      {"year", "2001"},     {"track", "3"},
    {"comment", "Remark"},  {"copyright", "Studio"}};

} // namespace

// Between two MP3 files, the tags and pictures must match exactly, including the TXXX frame. The
// result also returns the source's fields for the panel.
TEST_F(TagTransfer, Mp3ToMp3CopiesTheWholeTag) {
    const QString src = taggedMp3(true);
    const QString out = target("mp3");
    const TagTransferResult r = transferTags(src, out);
    EXPECT_TRUE(r.written) << r.error.toStdString();
    const QJsonObject a = tpfix::mutagenRead(src);
    const QJsonObject b = tpfix::mutagenRead(out);
    EXPECT_EQ(a.value("tags"), b.value("tags"));
    EXPECT_EQ(a.value("pictures"), b.value("pictures"));
    EXPECT_EQ(tpfix::tagText(b, "txxx:extra"), "kept");
    // The panel's record is the source's fields.
    EXPECT_EQ(r.source.fields.value("genre"), "Rock");
}

// Only the first source picture, the type-3 front cover, reaches each target. FLAC stores it as
// type 0 with "image/jpg" and an empty description. OGG and Opus store it as type 3 with the fixed
// description.
TEST_F(TagTransfer, Mp3ToEachOtherTargetSetsTheRecordAndTheFirstPicture) {
    const QString src = taggedMp3(true);
    const QJsonObject first = tpfix::pictures(tpfix::mutagenRead(src)).first().toObject();
    struct Case {
        TargetNames names;
        const char* pictureExt;
        int type;
        const char* mime;
        const char* desc;
    };
    TargetNames opus = kOggTarget;
    opus.ext = "opus";
    // A null desc means the expected description is read from the source picture itself.
    const Case cases[] = {
        {kFlacTarget, "flac", 0, "image/jpg", ""},
        {kOggTarget, "ogg", 3, "image/jpeg", "Description of cover art"},
        {opus, "opus", 3, "image/jpeg", "Description of cover art"},
        // WMA keeps the first picture's own type and description.
        {kWmaTarget, "wma", first.value("type").toInt(), "image/jpeg", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.ext);
        const QString out = target(c.names.ext);
        EXPECT_TRUE(TagsUebertragen(src, out));
        const QJsonObject read = tpfix::mutagenRead(out);
        expectRecord(read, c.names, kFromMp3);
        const QJsonArray pics = tpfix::pictures(read);
        ASSERT_EQ(pics.size(), 1);
        const QJsonObject p = pics.first().toObject();
        EXPECT_EQ(sha(p), sha(first));
        EXPECT_EQ(p.value("type").toInt(), c.type);
        EXPECT_EQ(p.value("mime").toString(), c.mime);
        EXPECT_EQ(p.value("desc").toString(),
                  c.desc ? QString::fromLatin1(c.desc) : first.value("desc").toString());
    }
}

// When the source has no picture, the OGG target gets none, but the tags are still transferred.
TEST_F(TagTransfer, Mp3WithoutPictureGivesOggNoPicture) {
    const QString src = taggedMp3(false);
    const QString out = target("ogg");
    EXPECT_TRUE(TagsUebertragen(src, out));
    const QJsonObject read = tpfix::mutagenRead(out);
    EXPECT_TRUE(tpfix::pictures(read).isEmpty());
    EXPECT_EQ(tpfix::tagText(read, "title"), "Song");
}

// The FLAC cover reaches the MP3 as a type-0 picture described as "FrontCover", with the same data
// as the source picture.
TEST_F(TagTransfer, FlacToMp3SetsTheRecordAndAFrontCover) {
    const QString src = taggedFlac(true);
    const QJsonObject srcPic = tpfix::pictures(tpfix::mutagenRead(src)).first().toObject();
    const QString out = target("mp3");
    EXPECT_TRUE(TagsUebertragen(src, out));
    const QJsonObject read = tpfix::mutagenRead(out);
    EXPECT_EQ(tpfix::tagText(read, "tit2"), "Song");
    EXPECT_EQ(tpfix::tagText(read, "talb"), "Record");
    EXPECT_EQ(tpfix::tagText(read, "tpe1"), "Singer");
    EXPECT_EQ(tpfix::tagText(read, "tpe2"), "Band");
    EXPECT_EQ(tpfix::tagText(read, "tcom"), "Writer");
    // mutagen reads "(8)Jazz" as Jazz.
    EXPECT_EQ(tpfix::tagText(read, "tcon"), "Jazz");
    EXPECT_EQ(tpfix::tagText(read, "tdrc"), "2001");
    EXPECT_EQ(tpfix::tagText(read, "trck"), "3");
    EXPECT_EQ(tpfix::tagText(read, "comm::eng"), "Remark");
    EXPECT_EQ(tpfix::tagText(read, "tcop"), "Studio");
    const QJsonArray pics = tpfix::pictures(read);
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(sha(pics.first().toObject()), sha(srcPic));
    EXPECT_EQ(pics.first().toObject().value("type").toInt(), 0);
    EXPECT_EQ(pics.first().toObject().value("desc").toString(), "FrontCover");
    EXPECT_EQ(pics.first().toObject().value("mime").toString(), "image/jpeg");
}

// Without a source picture, the MP3 target still gets one picture frame, with a size of 0.
TEST_F(TagTransfer, FlacWithoutPictureGivesMp3AnEmptyPictureFrame) {
    const QString src = taggedFlac(false);
    const QString out = target("mp3");
    EXPECT_TRUE(TagsUebertragen(src, out));
    const QJsonArray pics = tpfix::pictures(tpfix::mutagenRead(out));
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(pics.first().toObject().value("size").toInt(), 0);
}

// Between two FLAC files, the tags, including the EXTRA comment, and the pictures match exactly,
// while the target's audio stream is left in place.
TEST_F(TagTransfer, FlacToFlacCopiesEveryCommentAndPicture) {
    const QString src = taggedFlac(true);
    const QString out = target("flac");
    EXPECT_TRUE(TagsUebertragen(src, out));
    const QJsonObject a = tpfix::mutagenRead(src);
    const QJsonObject b = tpfix::mutagenRead(out);
    EXPECT_EQ(a.value("tags"), b.value("tags"));
    EXPECT_EQ(a.value("pictures"), b.value("pictures"));
    // The target keeps its own audio: ffprobe still reads a FLAC stream of one second.
    const auto probe = testsupport::run(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out});
    // The output must still report a duration of about one second, within 0.05.
    EXPECT_NEAR(probe.out.trimmed().toDouble(), 1.0, 0.05);
}

// The source's comments are under the keys earlier versions wrote; the targets get the
// usual ones. The picture keeps its MIME type in WMA, where other programs need it.
TEST_F(TagTransfer, FlacToOggOpusAndWma) {
    // Every target receives the picture with the source's data, type 3 and "image/jpeg".
    const QString src = taggedFlac(true);
    const QJsonObject srcPic = tpfix::pictures(tpfix::mutagenRead(src)).first().toObject();
    TargetNames opus = kOggTarget;
    opus.ext = "opus";
    for (const TargetNames& t : {kOggTarget, opus, kWmaTarget}) {
        SCOPED_TRACE(t.ext);
        const QString out = target(t.ext);
        EXPECT_TRUE(TagsUebertragen(src, out));
        const QJsonObject read = tpfix::mutagenRead(out);
        expectRecord(read, t, kFromFlac);
        const QJsonArray pics = tpfix::pictures(read);
        ASSERT_EQ(pics.size(), 1);
        EXPECT_EQ(sha(pics.first().toObject()), sha(srcPic));
        EXPECT_EQ(pics.first().toObject().value("type").toInt(), 3);
        EXPECT_EQ(pics.first().toObject().value("mime").toString(), "image/jpeg");
    }
}

// 200 bytes of 'x' cannot be loaded as FLAC. The error text must match transferLoadErrorText for
// the returned code, and the target must read back exactly as it did before the call.
TEST_F(TagTransfer, UnreadableFlacSourceWritesNothingAndSaysWhy) {
    const QString src = tpfix::writeFile(path("broken.flac"), QByteArray(200, 'x'));
    const QString out = target("mp3");
    const QJsonObject before = tpfix::mutagenRead(out);
    const TagTransferResult r = transferTags(src, out);
    EXPECT_TRUE(r.loadFailed);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.startsWith("Error while loading tag, error code: "))
        << r.error.toStdString();
    EXPECT_EQ(r.error, transferLoadErrorText(r.loadCode));
    EXPECT_EQ(tpfix::mutagenRead(out), before);
}

// Assigning TagsUebertragen to a void-returning std::function shows that it fits the batch's
// callback type, with the bool result discarded. For a WAV source, the call returns false and
// leaves the target's tags empty.
TEST_F(TagTransfer, OtherSourcesTransferNothingAndTheHookFitsTheBatch) {
    const QString src = path("in.wav");
    ASSERT_TRUE(testsupport::makeTone(src, 0.5));
    const QString out = target("mp3");
    std::function<void(const QString&, const QString&)> hook = TagsUebertragen;
    hook(src, out);
    EXPECT_FALSE(TagsUebertragen(src, out));
    EXPECT_TRUE(tpfix::mutagenRead(out).value("tags").toObject().isEmpty());
}
