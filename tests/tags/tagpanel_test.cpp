// The tag panel's logic without a window: field texts per format, CD rows, running title,
// save requests, JPEG coding, cover embedding per format (checked with mutagen) and the
// cover search address.
#include "base/Texts.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"
#include "tagpanel_fixtures.h"
#include "tags/CoverArt.h"
#include "tags/MpegTagFile.h"
#include "tags/TagPanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Each set carries the same genre "Rock" and title "T", so every case in the table below can check
// that both fields pass through unchanged whatever the format.
TagFieldSet setOf(const char* format, double seconds, int kbps, bool vbr = false) {
    TagFieldSet s;
    s.format = QString::fromLatin1(format);
    s.durationSeconds = seconds;
    s.bitrateKbps = kbps;
    s.vbr = vbr;
    s.fields.insert("genre", "Rock");
    s.fields.insert("title", "T");
    return s;
}

} // namespace

// Each row gives the expected length, bitrate, VBR text and genre-list selection for one format.
// MP3 truncates the seconds, so 100.9 gives "01:40". FLAC rounds, so 100.4 gives "01 : 40" and
// 100.6 gives "01 : 41", with spaces around the colon. OGG and Opus append " kbit/s", leave the
// VBR text empty and do not select the genre from the list. WMA rounds 3599.6 up to "60:00", so
// the minutes do not roll over into hours.
TEST(TagPanelFields, LengthBitrateAndGenreSelectionPerFormat) {
    struct Case {
        TagFieldSet set;
        const char* length;
        const char* bitrate;
        const char* vbr;
        bool selectGenre;
    };
    const Case cases[] = {
        {setOf("mp3", 100.0, 128), "01:40", "128", "cbr", true},
        {setOf("mp3", 100.9, 190, true), "01:40", "190", "vbr", true},
        {setOf("flac", 100.4, 900), "01 : 40", "900", "", true},
        {setOf("flac", 100.6, 900), "01 : 41", "900", "", true},
        {setOf("ogg", 65.2, 112), "01:05", "112 kbit/s", "", false},
        {setOf("opus", 5.0, 96), "00:05", "96 kbit/s", "", false},
        {setOf("wma", 3599.6, 128), "60:00", "128 kbit/s", "", true},
    };
    for (const Case& c : cases) {
        // The trace names the format and duration, because two rows share a format and would
        // otherwise give the same label.
        SCOPED_TRACE(c.set.format.toStdString() + " " + std::to_string(c.set.durationSeconds));
        const PanelFields f = tagpanel::fieldsFromSet(c.set);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.bitrate, c.bitrate);
        EXPECT_EQ(f.vbr, c.vbr);
        EXPECT_EQ(f.selectGenre, c.selectGenre);
        EXPECT_EQ(f.genre, "Rock");
        EXPECT_EQ(f.title, "T");
    }
}

// The length is given in bytes of CD audio at 176400 bytes per second: 125 seconds give "2:05",
// with no leading zero on the minutes, and the extra 100 bytes are dropped. The track number is
// the digits after "Track", and the title is the text after " - ".
TEST(TagPanelFields, CdTrackRow) {
    const PanelFields f = tagpanel::cdTrackFields("Track05 - Song of the disc", "Best: of?", "1987",
                                                  "Pop", 176400LL * 125 + 100);
    EXPECT_EQ(f.track, "05");
    EXPECT_EQ(f.title, "Song of the disc");
    EXPECT_EQ(f.album, "Best, of"); // the disc's album goes through the name cleaning
    EXPECT_EQ(f.year, "1987");
    EXPECT_EQ(f.genre, "Pop");
    EXPECT_TRUE(f.selectGenre);
    EXPECT_EQ(f.length, "2:05");
}

// Both parts are trimmed before joining. A blank part is left out along with the " - " separator,
// and when both parts are blank the fixed placeholder text is returned instead.
TEST(TagPanelFields, RunningText) {
    EXPECT_EQ(tagpanel::runningText(" Artist ", "Title"), "Artist - Title");
    EXPECT_EQ(tagpanel::runningText("", "Title"), "Title");
    EXPECT_EQ(tagpanel::runningText("Artist", "  "), "Artist");
    EXPECT_EQ(tagpanel::runningText(" ", ""), "Keine Tag-Informationen vorhanden");
}

// For OGG the genre comes from the third argument, which is the file's own value, not from the
// typed field. For MP3 the typed genre is used.
TEST(TagPanelFields, SaveRequestTakesOggGenreFromTheList) {
    PanelFields shown;
    shown.title = "New";
    shown.genre = "Typed";
    shown.comment = "";
    const TagWriteRequest ogg = tagpanel::saveRequest("ogg", shown, "FromFile");
    EXPECT_EQ(ogg.set.value("genre"), "FromFile");
    const TagWriteRequest mp3 = tagpanel::saveRequest("mp3", shown, "FromFile");
    EXPECT_EQ(mp3.set.value("genre"), "Typed");
    // Every field is written, so an emptied field deletes its tag.
    EXPECT_EQ(mp3.set.size(), 10);
    EXPECT_TRUE(mp3.set.contains("comment"));
    EXPECT_FALSE(mp3.cover.has_value());
    EXPECT_FALSE(mp3.removeCover);
}

// The genre list is read at every start: whatever lies under its name, the start goes on.
TEST(TagPanelFields, GenreFileIsReadOnlyWhenItIsAPlainTextOfSaneSize) {
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    ASSERT_TRUE(testsupport::writeFile(d + "plain.txt", "Blues\r\nRock\n\nJazz"));
    ASSERT_TRUE(testsupport::writeFile(d + "binary.txt", QByteArray("Pop\n\0\xff\xfe\n", 8)));
    ASSERT_TRUE(testsupport::makeFifo(d + "fifo.txt"));
    ASSERT_TRUE(QFile::link("/dev/zero", d + "zero.txt"));
    ASSERT_TRUE(QDir().mkpath(d + "folder.txt"));
    ASSERT_TRUE(testsupport::writeFile(d + "huge.txt", QByteArray(1 << 20, '\n')));
    const struct {
        const char* name;
        bool reads;
        QStringList lines;
    } cases[] = {
        {"plain.txt", true, {"Blues", "Rock", "", "Jazz"}},
        {"binary.txt", true, {"Pop", QString::fromUtf8(QByteArray("\0\xff\xfe", 3))}},
        {"fifo.txt", false, {}},
        {"zero.txt", false, {}},
        {"folder.txt", false, {}},
        {"huge.txt", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        // The flag starts true, so a refusal only passes if readGenreFile itself returns false.
        bool read = true;
        EXPECT_TRUE(testsupport::returnsWithin(
            5000, d + "fifo.txt", [&] { read = tagpanel::readGenreFile(d + c.name, &lines); }));
        EXPECT_EQ(read, c.reads);
        if (c.reads)
            EXPECT_EQ(lines, c.lines);
    }
}

// The second argument of loadErrorText picks the language: 1 gives the German text and 2 the
// English one. The missing-genre-file text shows the path relative to the program folder, starting
// with "../". panelFormat lowercases the extension and returns an empty string for formats the
// panel does not handle.
TEST(TagPanelFields, Messages) {
    EXPECT_EQ(tagpanel::loadErrorText("a.flac", 1), "kann a.flac nicht laden.");
    EXPECT_EQ(tagpanel::loadErrorText("a.flac", 2), "can't load a.flac.");
    EXPECT_EQ(tagpanel::genreFileMissingText("/prog/Datas/Genres.txt", "/prog/"),
              QString::fromUtf8("../Datas/Genres.txt existiert nicht\nGenres können deshalb "
                                "nicht geladen werden"));
    EXPECT_EQ(tagpanel::panelFormat("/x/A.FLAC"), "flac");
    EXPECT_EQ(tagpanel::panelFormat("/x/a.wav"), "");
}

// coverSearchText removes only the last extension ("a.b.flac" gives "a.b"), turns spaces into "+"
// and percent-encodes every character that could end the query or start a new key, including "%"
// itself and UTF-8 bytes.
TEST(CoverSearch, TextAndAddress) {
    EXPECT_EQ(coverart::coverSearchText("Tom & Jerry.mp3"), "Tom+%26+Jerry");
    EXPECT_EQ(coverart::coverSearchText("a.b.flac"), "a.b");
    // Characters that could end the query or add keys are encoded.
    const QString nasty = QString::fromUtf8("A#b?c=d+e&ref=x/ü%.mp3");
    const QString text = coverart::coverSearchText(nasty);
    EXPECT_EQ(text, "A%23b%3Fc%3Dd%2Be%26ref%3Dx%2F%C3%BC%25");
    // The URL must hold exactly three query items, k, __mk_de_DE and ref, in that order. Decoded,
    // the k item gives back the name without its extension, so nothing in the file name can add or
    // override a key.
    const QUrl url = coverart::coverSearchUrl(nasty);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/s");
    EXPECT_TRUE(url.fragment().isEmpty());
    const QUrlQuery q(url);
    const auto items = q.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].first, "k");
    EXPECT_EQ(items[0].second, QString::fromUtf8("A#b?c=d+e&ref=x/ü%"));
    EXPECT_EQ(items[1].first, "__mk_de_DE");
    EXPECT_EQ(items[1].second, QString::fromUtf8("ÅMÅŽÕÑ"));
    EXPECT_EQ(items[2], (std::pair<QString, QString>("ref", "nb_sb_noss")));
    // This checks the exact fully encoded tail, so both the item order and the encoding of the
    // fixed values are fixed.
    EXPECT_TRUE(coverart::coverSearchUrl("Tom & Jerry.mp3")
                    .toString(QUrl::FullyEncoded)
                    .endsWith("/s?k=Tom+%26+Jerry&__mk_de_DE=%C3%85M%C3%85%C5%BD%C3%95%C3%91&ref="
                              "nb_sb_noss"));
}

// jpegOf is given width 37 and height 21, so the decoded image must report those sizes with 3
// bytes per pixel. Byte 3 * 100 + 1 is the second channel of pixel 100, which should be near the
// fourth jpegOf argument, 200. The tolerance of 6 allows for lossy coding.
TEST(Jpeg, RoundTripAndBadInput) {
    const QByteArray jpeg = tpfix::jpegOf(37, 21, 10, 200, 30);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    int w = 0, h = 0;
    ASSERT_TRUE(coverart::jpegSize(jpeg, &w, &h));
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 21);
    RgbImage img;
    ASSERT_TRUE(coverart::decodeJpeg(jpeg, &img));
    EXPECT_EQ(img.width, 37);
    EXPECT_EQ(img.pixels.size(), 37 * 21 * 3);
    EXPECT_NEAR(uchar(img.pixels[3 * 100 + 1]), 200, 6);

    // Each input must be refused: an empty array, a start marker with nothing after it, a PNG
    // signature, the first 40 bytes of a valid JPEG, and 500 bytes of 0xFF.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("\xFF\xD8\xFF"), QByteArray("\x89PNG\r\n\x1a\n0000000000"),
          jpeg.left(40), QByteArray(500, '\xFF')}) {
        RgbImage out;
        EXPECT_FALSE(coverart::decodeJpeg(bad, &out));
    }
    // A truncated body still decodes the header; the rows libjpeg cannot read come out grey,
    // never a crash.
    RgbImage partial;
    // The result is not checked. This call only has to return without crashing on a body cut in
    // half.
    coverart::decodeJpeg(jpeg.left(jpeg.size() / 2), &partial);
    EXPECT_TRUE(coverart::encodeJpeg(RgbImage()).isEmpty());

    // A header claiming 65280 x 65280 pixels is refused before anything is allocated.
    QByteArray huge = jpeg;
    // In the SOF0 segment, two length bytes and one precision byte follow the marker. Height is
    // stored big-endian at offsets 5 to 6 and width at offsets 7 to 8, so writing 0xFF 0x00 into
    // both gives 0xFF00 = 65280. The marker cannot be at offset 0, because the file starts with
    // the SOI marker.
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = huge[sof + 7] = char(0xFF);
    huge[sof + 6] = huge[sof + 8] = 0;
    // jpegSize still parses the header and reports the claimed size. Only decodeJpeg refuses it,
    // and its output pixels must stay empty.
    ASSERT_TRUE(coverart::jpegSize(huge, &w, &h));
    EXPECT_EQ(w, 65280);
    RgbImage none;
    EXPECT_FALSE(coverart::decodeJpeg(huge, &none));
    EXPECT_TRUE(none.pixels.isEmpty());
}

class CoverFiles : public ::testing::Test {
protected:
    // Every test in this fixture needs mutagen to write and read back tags, so they are skipped
    // when it is missing. a_ and b_ are valid JPEGs of different sizes, and png_ is only a PNG
    // signature followed by 64 filler bytes.
    void SetUp() override {
        if (!tpfix::haveMutagen())
            GTEST_SKIP() << "python3-mutagen is not installed";
        ASSERT_TRUE(dir_.isValid());
        a_ = tpfix::writeFile(path("a.jpg"), tpfix::jpegOf(30, 20));
        b_ = tpfix::writeFile(path("b.jpg"), tpfix::jpegOf(12, 12, 0, 0, 250));
        png_ =
            tpfix::writeFile(path("c.png"), QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, 'p'));
    }
    QString path(const QString& n) const { return dir_.path() + QLatin1Char('/') + n; }
    // mutagen writes pictures into the new file only when some are given, and the tag set passed
    // with them is empty.
    QString audio(const QString& name, const QJsonArray& pictures = {}) {
        const QString p = path(name);
        EXPECT_TRUE(tpfix::makeAudio(p));
        if (!pictures.isEmpty()) {
            EXPECT_TRUE(tpfix::mutagenWrite(
                p, QJsonObject{{"tags", QJsonObject{}}, {"pictures", pictures}}));
        }
        return p;
    }
    QJsonObject pic(const QString& file, int type, const char* desc,
                    const char* mime = "image/jpeg") {
        return QJsonObject{{"file", file}, {"type", type}, {"desc", desc}, {"mime", mime}};
    }
    QTemporaryDir dir_;
    QString a_, b_, png_;
};

// The MP3 starts with pictures of type 3 and type 4. The picture that was shown before is replaced
// in place, so there are still two pictures afterwards. The replacement gets the description
// "FrontCover", type 0 and the pasted JPEG's width.
TEST_F(CoverFiles, ClipboardIntoMp3ReplacesTheFirstPictureAndKeepsTheSecond) {
    const QString mp3 = audio("two.mp3", {pic(a_, 3, "one"), pic(b_, 4, "two")});
    const QByteArray shownBefore = coverart::shownCoverBytes(mp3);
    const QByteArray jpeg = tpfix::jpegOf(64, 48, 0, 255, 0);
    QString error;
    ASSERT_TRUE(coverart::embedCover(mp3, jpeg, coverart::CoverOrigin::Clipboard, &error))
        << error.toStdString();
    const QJsonArray after = tpfix::pictures(tpfix::mutagenRead(mp3));
    ASSERT_EQ(after.size(), 2);
    // The new picture is the one shown, and the other old one is still there.
    EXPECT_EQ(coverart::shownCoverBytes(mp3), jpeg);
    bool newOne = false, keptOther = false;
    for (const QJsonValue& v : after) {
        const QJsonObject o = v.toObject();
        if (o.value("desc") == "FrontCover") {
            newOne = true;
            EXPECT_EQ(o.value("type").toInt(), 0);
            EXPECT_EQ(o.value("mime").toString(), "image/jpeg");
            EXPECT_EQ(o.value("jpeg_width").toInt(), 64);
        } else {
            // The remaining picture is taken as the one kept when its size differs from the one
            // that was shown before. Because there are exactly two pictures, only one entry
            // reaches this branch.
            keptOther = o.value("size").toInt() != shownBefore.size();
        }
    }
    EXPECT_TRUE(newOne);
    EXPECT_TRUE(keptOther);
}

// A cover taken from a file is added as an extra picture instead of replacing one. The first
// picture, which is the one shown, stays the same.
TEST_F(CoverFiles, FileIntoMp3AppendsAndTheOldPictureStaysShown) {
    const QString mp3 = audio("one.mp3", {pic(a_, 3, "old")});
    const QByteArray old = coverart::shownCoverBytes(mp3);
    QFile f(b_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(coverart::embedCover(mp3, f.readAll(), coverart::CoverOrigin::File, nullptr));
    EXPECT_EQ(tpfix::pictures(tpfix::mutagenRead(mp3)).size(), 2);
    EXPECT_EQ(coverart::shownCoverBytes(mp3), old);
}

// For MP3, each call removes one picture, so two pictures need two calls, and a third call reports
// NoPicture. WMA reports NotHandled even though it has no pictures.
TEST_F(CoverFiles, RemoveFromMp3) {
    const QString mp3 = audio("rm.mp3", {pic(a_, 3, "x"), pic(b_, 4, "y")});
    EXPECT_EQ(coverart::removeCover(mp3, nullptr), coverart::RemoveResult::Removed);
    EXPECT_EQ(tpfix::pictures(tpfix::mutagenRead(mp3)).size(), 1);
    EXPECT_EQ(coverart::removeCover(mp3, nullptr), coverart::RemoveResult::Removed);
    EXPECT_EQ(coverart::removeCover(mp3, nullptr), coverart::RemoveResult::NoPicture);
    const QString wma = audio("rm.wma");
    EXPECT_EQ(coverart::removeCover(wma, nullptr), coverart::RemoveResult::NotHandled);
}

// A pasted cover replaces the first FLAC picture. It keeps that picture's description, type 4 and
// MIME type, and takes its width and height from the new JPEG. The second picture is left
// untouched.
TEST_F(CoverFiles, ClipboardIntoFlacKeepsTheDescriptionAndSetsTheSize) {
    const QString flac = audio("c.flac", {pic(a_, 4, "my cover", "image/jpeg"), pic(b_, 3, "2nd")});
    const QByteArray jpeg = tpfix::jpegOf(50, 40);
    ASSERT_TRUE(coverart::embedCover(flac, jpeg, coverart::CoverOrigin::Clipboard, nullptr));
    const QJsonArray pics = tpfix::pictures(tpfix::mutagenRead(flac));
    ASSERT_EQ(pics.size(), 2);
    const QJsonObject first = pics.first().toObject();
    EXPECT_EQ(first.value("desc").toString(), "my cover");
    EXPECT_EQ(first.value("type").toInt(), 4);
    EXPECT_EQ(first.value("mime").toString(), "image/jpeg");
    EXPECT_EQ(first.value("width").toInt(), 50);
    EXPECT_EQ(first.value("height").toInt(), 40);
    EXPECT_EQ(first.value("jpeg_width").toInt(), 50);
    EXPECT_EQ(pics.at(1).toObject().value("desc").toString(), "2nd");

    // From a file the replaced picture becomes type 0, "image/jpg", description kept.
    ASSERT_TRUE(coverart::embedCover(flac, jpeg, coverart::CoverOrigin::File, nullptr));
    const QJsonObject fromFile = tpfix::pictures(tpfix::mutagenRead(flac)).first().toObject();
    EXPECT_EQ(fromFile.value("type").toInt(), 0);
    EXPECT_EQ(fromFile.value("mime").toString(), "image/jpg");
    EXPECT_EQ(fromFile.value("desc").toString(), "my cover");

    // A FLAC file without pictures gets a new picture with type 0 and an empty MIME type.
    const QString bare = audio("bare.flac");
    ASSERT_TRUE(coverart::embedCover(bare, jpeg, coverart::CoverOrigin::Clipboard, nullptr));
    const QJsonObject added = tpfix::pictures(tpfix::mutagenRead(bare)).first().toObject();
    EXPECT_EQ(added.value("type").toInt(), 0);
    EXPECT_EQ(added.value("mime").toString(), "");
    EXPECT_EQ(added.value("width").toInt(), 50);
    // For FLAC, a single removeCover call clears both pictures, unlike MP3, which removes one per
    // call.
    EXPECT_EQ(coverart::removeCover(flac, nullptr), coverart::RemoveResult::Removed);
    EXPECT_TRUE(tpfix::pictures(tpfix::mutagenRead(flac)).isEmpty());
}

// For OGG and Opus, all existing pictures are replaced by a single one with type 3 and the fixed
// description, sized from the new JPEG. A single removeCover call leaves none.
TEST_F(CoverFiles, OggOpusAndWmaGetOnePicture) {
    const QByteArray jpeg = tpfix::jpegOf(33, 44);
    for (const char* name : {"p.ogg", "p.opus"}) {
        SCOPED_TRACE(name);
        const QString f = audio(name, {pic(a_, 3, "a"), pic(b_, 4, "b")});
        ASSERT_TRUE(coverart::embedCover(f, jpeg, coverart::CoverOrigin::Clipboard, nullptr));
        const QJsonArray pics = tpfix::pictures(tpfix::mutagenRead(f));
        ASSERT_EQ(pics.size(), 1);
        const QJsonObject p = pics.first().toObject();
        EXPECT_EQ(p.value("type").toInt(), 3);
        EXPECT_EQ(p.value("desc").toString(), "Description of cover art");
        EXPECT_EQ(p.value("width").toInt(), 33);
        EXPECT_EQ(p.value("height").toInt(), 44);
        EXPECT_EQ(coverart::shownCoverBytes(f), jpeg);
        EXPECT_EQ(coverart::removeCover(f, nullptr), coverart::RemoveResult::Removed);
        EXPECT_TRUE(tpfix::pictures(tpfix::mutagenRead(f)).isEmpty());
    }
    // WMA also ends up with one picture, stored with the MIME type "image/jpg".
    const QString wma = audio("p.wma", {pic(a_, 3, "a")});
    ASSERT_TRUE(coverart::embedCover(wma, jpeg, coverart::CoverOrigin::Clipboard, nullptr));
    const QJsonArray pics = tpfix::pictures(tpfix::mutagenRead(wma));
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(pics.first().toObject().value("mime").toString(), "image/jpg");
    EXPECT_EQ(pics.first().toObject().value("jpeg_width").toInt(), 33);
    // Pictures from a file are not handled for WMA.
    EXPECT_FALSE(coverart::embedCover(wma, jpeg, coverart::CoverOrigin::File, nullptr));
}

// The PNG bytes are returned as picture data as they are, and only JPEG decoding refuses them.
TEST_F(CoverFiles, PngCoverIsStoredIntactButNotDecoded) {
    const QString mp3 = audio("png.mp3", {pic(png_, 3, "png", "image/png")});
    const QByteArray bytes = coverart::shownCoverBytes(mp3);
    EXPECT_TRUE(coverart::hasPictureData(bytes));
    RgbImage img;
    EXPECT_FALSE(coverart::decodeJpeg(bytes, &img));
}

// The empty third argument of saveRequest is the file's genre, which is used only for OGG. MP3 and
// FLAC take the typed "Rock".
TEST_F(CoverFiles, SavingAnMp3StoresTheListedGenreAndDropsAnEmptyComment) {
    const QString mp3 = path("s.mp3");
    ASSERT_TRUE(tpfix::makeAudio(mp3));
    ASSERT_TRUE(tpfix::mutagenWrite(
        mp3, QJsonObject{{"tags", QJsonObject{{"COMM", "old"}, {"TIT2", "x"}}}}));
    PanelFields shown;
    shown.title = "Neu";
    shown.genre = "Rock";
    ASSERT_TRUE(writeTagFieldSet(mp3, tagpanel::saveRequest("mp3", shown, ""), nullptr));
    TID3v2Tag tag;
    tag.ReadFromFile(mp3);
    // In the ID3v2 frame, the genre is written as its list number in parentheses followed by the
    // name.
    EXPECT_EQ(tag.GetText(IDv2_GENRE), "(17)Rock");
    const QJsonObject read = tpfix::mutagenRead(mp3);
    // The comment field was left empty, so the old COMM frame is deleted instead of being kept or
    // written empty.
    EXPECT_FALSE(tpfix::hasTag(read, "comm::eng"));
    EXPECT_EQ(tpfix::tagText(read, "tit2"), "Neu");

    const QString flac = path("s.flac");
    ASSERT_TRUE(tpfix::makeAudio(flac));
    ASSERT_TRUE(tpfix::mutagenWrite(flac, QJsonObject{{"tags", QJsonObject{{"comment", "old"}}}}));
    ASSERT_TRUE(writeTagFieldSet(flac, tagpanel::saveRequest("flac", shown, ""), nullptr));
    const QJsonObject fr = tpfix::mutagenRead(flac);
    // FLAC follows the same rule: the empty comment removes the old value.
    EXPECT_FALSE(tpfix::hasTag(fr, "comment"));
    EXPECT_EQ(tpfix::tagText(fr, "genre"), "Rock");
}
