// vaskelo-tool tags read/write on MP3 files, end to end on generated files.
#include "support/TestSupport.h"
#include "tags/tagpanel_fixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// readAll is an alias for testsupport::readFile. Tests use it to compare raw bytes: audio_ holds
// the untouched encode, and each check that the file still ends with audio_ shows that a tag write
// left the audio frames as they were.
constexpr auto readAll = testsupport::readFile;

class ToolTagsMp3 : public ::testing::Test {
protected:
    // One 100-second tone encoded for the whole suite; each test works on its own copy.
    static void SetUpTestSuite() {
        // Without lame, base_ stays empty, so SetUp skips every test in the suite rather than
        // failing it.
        if (!testsupport::haveProgram(QStringLiteral("lame")))
            return;
        // The shared directory lives on the heap so it outlasts single tests; TearDownTestSuite
        // deletes it and resets the pointer.
        shared_ = new QTemporaryDir;
        const QString wav = shared_->filePath(QStringLiteral("t.wav"));
        const QString mp3 = shared_->filePath(QStringLiteral("t.mp3"));
        // base_ is set only when both the tone and the encode succeed. The fixed -b 128 is what
        // the later bitrate_kbps == 128 and vbr == false checks rely on.
        if (testsupport::makeTone(wav, 100, 440, 44100, 2) &&
            testsupport::run(
                QStringLiteral("lame"),
                {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3})
                    .exitCode == 0)
            base_ = mp3;
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    void SetUp() override {
        if (base_.isEmpty())
            GTEST_SKIP() << "lame missing or could not encode";
        // Each test writes only to its own copy in dir_, so no tag written by one test reaches the
        // shared encode or another test.
        mp3_ = dir_.filePath(QStringLiteral("t.mp3"));
        ASSERT_TRUE(QFile::copy(base_, mp3_));
        audio_ = readAll(mp3_);
    }
    testsupport::RunResult tool(const QStringList& args) {
        return testsupport::run(testsupport::toolPath(),
                                QStringList{QStringLiteral("tags")} + args);
    }
    // A failed run is reported with EXPECT, not ASSERT, so the test goes on. The empty or invalid
    // output parses to an empty object, and the field checks that follow then fail.
    QJsonObject read(const QString& path) {
        const auto r = tool({QStringLiteral("read"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
    static inline QTemporaryDir* shared_ = nullptr;
    static inline QString base_;
    QTemporaryDir dir_;
    QString mp3_;
    QByteArray audio_;
};

} // namespace

TEST_F(ToolTagsMp3, WriteThenReadShowsWhatThePanelShows) {
    // Two --set groups are passed in one call; the albumartist check shows the second group is
    // applied as well as the first.
    const auto w = tool({QStringLiteral("write"), mp3_, QStringLiteral("--set"),
                         QStringLiteral("title=Hällo ☃"), QStringLiteral("artist=Someone"),
                         QStringLiteral("genre=rock"), QStringLiteral("year=85"),
                         QStringLiteral("comment=Nice"), QStringLiteral("--set"),
                         QStringLiteral("albumartist=Band")});
    ASSERT_EQ(w.exitCode, 0) << w.err.constData();
    EXPECT_TRUE(readAll(mp3_).endsWith(audio_));
    const QJsonObject o = read(mp3_);
    EXPECT_EQ(o.value(QStringLiteral("format")).toString(), QStringLiteral("mp3"));
    const QJsonObject f = o.value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(f.value(QStringLiteral("title")).toString(), QStringLiteral("Hällo ☃"));
    EXPECT_EQ(f.value(QStringLiteral("artist")).toString(), QStringLiteral("Someone"));
    EXPECT_EQ(f.value(QStringLiteral("albumartist")).toString(), QStringLiteral("Band"));
    // The tool stores normalised values: genre "rock" reads back as "Rock", and year "85" reads
    // back as "0085".
    EXPECT_EQ(f.value(QStringLiteral("genre")).toString(), QStringLiteral("Rock"));
    EXPECT_EQ(f.value(QStringLiteral("year")).toString(), QStringLiteral("0085"));
    EXPECT_EQ(f.value(QStringLiteral("comment")).toString(), QStringLiteral("Nice"));
    EXPECT_EQ(f.value(QStringLiteral("composer")).toString(), QString());
    // Only six fields were set, yet the object has exactly ten keys; a field never given, such as
    // composer, reads as an empty string.
    EXPECT_EQ(f.keys().size(), 10);
    const QJsonObject info = o.value(QStringLiteral("info")).toObject();
    // Duration must be within 0.1 s of the 100-second tone.
    EXPECT_NEAR(info.value(QStringLiteral("duration_seconds")).toDouble(), 100.0, 0.1);
    EXPECT_EQ(info.value(QStringLiteral("bitrate_kbps")).toInt(), 128);
    EXPECT_FALSE(info.value(QStringLiteral("vbr")).toBool());

    // Fields not given keep their values; an empty value removes the field.
    ASSERT_EQ(
        tool({QStringLiteral("write"), mp3_, QStringLiteral("--set"), QStringLiteral("comment=")})
            .exitCode,
        0);
    // Only comment was given, so title must survive unchanged from the first write.
    const QJsonObject f2 = read(mp3_).value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(f2.value(QStringLiteral("comment")).toString(), QString());
    EXPECT_EQ(f2.value(QStringLiteral("title")).toString(), QStringLiteral("Hällo ☃"));
    // No "COMM" bytes anywhere in the file means the ID3v2 comment frame was dropped, not just
    // emptied.
    EXPECT_FALSE(readAll(mp3_).contains("COMM"));
}

TEST_F(ToolTagsMp3, CoverReplacesTheFirstPictureAndCanBeRemoved) {
    const QString jpg = dir_.filePath(QStringLiteral("c.jpg"));
    const QByteArray jpeg = tpfix::jpegOf(200, 150, 99);
    QFile pf(jpg);
    ASSERT_TRUE(pf.open(QIODevice::WriteOnly));
    pf.write(jpeg);
    pf.close();
    // The same cover is written twice. A single picture afterwards shows the second write replaced
    // the first picture instead of adding one.
    ASSERT_EQ(tool({QStringLiteral("write"), mp3_, QStringLiteral("--cover"), jpg}).exitCode, 0);
    ASSERT_EQ(tool({QStringLiteral("write"), mp3_, QStringLiteral("--cover"), jpg}).exitCode, 0);
    QJsonArray pics = read(mp3_).value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pics.size(), 1);
    const QJsonObject p = pics[0].toObject();
    EXPECT_EQ(p.value(QStringLiteral("mime")).toString(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(p.value(QStringLiteral("type")).toInt(), 3);
    // Size and SHA-256 equal those of the source JPEG, so the picture is stored byte for byte and
    // not re-encoded.
    EXPECT_EQ(p.value(QStringLiteral("size")).toInt(), jpeg.size());
    EXPECT_EQ(
        p.value(QStringLiteral("sha256")).toString(),
        QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(readAll(mp3_).endsWith(audio_));

    // After --remove-cover the read lists no pictures, and the audio still ends the file.
    ASSERT_EQ(tool({QStringLiteral("write"), mp3_, QStringLiteral("--remove-cover")}).exitCode, 0);
    pics = read(mp3_).value(QStringLiteral("pictures")).toArray();
    EXPECT_TRUE(pics.isEmpty());
    EXPECT_TRUE(readAll(mp3_).endsWith(audio_));
}

TEST_F(ToolTagsMp3, ErrorsExitWithOneLine) {
    const QString missing = dir_.filePath(QStringLiteral("missing.mp3"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("read"), missing},
          QStringList{QStringLiteral("write"), missing, QStringLiteral("--set"),
                      QStringLiteral("title=x")},
          QStringList{QStringLiteral("write"), mp3_, QStringLiteral("--cover"),
                      dir_.filePath(QStringLiteral("nope.jpg"))}}) {
        const auto r = tool(args);
        // Every failure here gives exit 1, exactly one newline on stderr and nothing on stdout. A
        // missing cover file counts as a failure just like a missing MP3.
        EXPECT_EQ(r.exitCode, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // An unknown field key gets exit 2, set apart from the exit 1 of the file errors above.
    EXPECT_EQ(tool({QStringLiteral("write"), mp3_, QStringLiteral("--set"),
                    QStringLiteral("nosuchkey=1")})
                  .exitCode,
              2);
    // Neither the missing-cover write nor the unknown-key write changed a byte of the MP3.
    EXPECT_EQ(readAll(mp3_), audio_) << "a refused write leaves the file alone";
}

TEST_F(ToolTagsMp3, ABAWritesThroughTheToolGiveTheSameFile) {
    // The QFile closes when the lambda returns, so the cover is on disk before the tool reads it.
    // The fill character makes cover 'a' and cover 'b' differ in content.
    auto cover = [&](char fill) {
        const QString p = dir_.filePath(QStringLiteral("cover%1.jpg").arg(fill));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(tpfix::jpegOf(32, 24, fill));
        return p;
    };
    // ASSERT_EQ inside a void lambda only leaves the lambda; the test goes on to the following
    // writes.
    auto write = [&](const QString& title, char coverFill) {
        const auto r = tool({QStringLiteral("write"), mp3_, QStringLiteral("--set"),
                             QStringLiteral("title=") + title, QStringLiteral("artist=") + title,
                             QStringLiteral("genre=Jazz"), QStringLiteral("year=2001"),
                             QStringLiteral("comment=c ") + title, QStringLiteral("--cover"),
                             cover(coverFill)});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(readAll(mp3_).endsWith(audio_));
    };
    const auto sha = [&] {
        return QCryptographicHash::hash(readAll(mp3_), QCryptographicHash::Sha256);
    };
    // The writes go A, then B with non-ASCII text, then A again. Identical bytes after the second
    // A show that no trace of B, neither frames nor picture, stays in the file.
    write(QStringLiteral("A"), 'a');
    const QByteArray first = sha();
    write(QStringLiteral("B \u00e9\u2603"), 'b');
    EXPECT_NE(sha(), first);
    write(QStringLiteral("A"), 'a');
    EXPECT_EQ(sha(), first);
}
