// vaskelo-tool tags write refuses files whose content is not what their name says, and
// cover pictures that do not decode: exit code 1, one line of message, the file unchanged.
#include "support/TestSupport.h"
#include "tags/CoverArt.h"
#include "tags/tagpanel_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Prefixes every call with the tags subcommand of the tool.
testsupport::RunResult tags(const QStringList& args) {
    return testsupport::run(testsupport::toolPath(), QStringList{QStringLiteral("tags")} + args);
}

// Exit code 1, one line naming the culprit, and the file as it was.
void expectRefused(const testsupport::RunResult& r, const QString& file, const QByteArray& sha,
                   const QString& culprit, const std::string& what) {
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_EQ(r.err.count('\n'), 1) << what << ": " << r.err.constData();
    // The culprit may be a different file from the one checked: in cover cases it is the picture
    // path, while the hash is taken of the MP3.
    EXPECT_TRUE(r.err.contains(QFile::encodeName(culprit))) << what << ": " << r.err.constData();
    EXPECT_EQ(testsupport::fileSha256(file), sha) << what;
}

} // namespace

TEST(ToolTagsWrongContent, TextFilesUnderAudioNamesAreRefused) {
    QTemporaryDir dir;
    const QByteArray text = "Just some notes, not audio.\nSecond line.\n";
    // A text file that an older version already put a tag in front of is no MP3 either.
    const QByteArray tagged = QByteArray("ID3\x03\0\0\0\0\0\x0F"
                                         "TIT2\0\0\0\x02\0\0\0x",
                                         25) +
                              text;
    // Each case pairs a name with content that does not match its extension; zeros.mp3 is 100000
    // zero bytes.
    for (const auto& [name, content] :
         {std::pair{"notes.mp3", text}, std::pair{"tagged.mp3", tagged},
          std::pair{"notes.flac", text}, std::pair{"notes.ogg", text},
          std::pair{"notes.opus", text}, std::pair{"notes.wma", text},
          std::pair{"zeros.mp3", QByteArray(100000, '\0')}}) {
        const QString p = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(testsupport::writeFile(p, content));
        const QByteArray sha = testsupport::fileSha256(p);
        // Both a field write and a cover removal must be refused, and each leaves the hash taken
        // before the write.
        expectRefused(
            tags({QStringLiteral("write"), p, QStringLiteral("--set"), QStringLiteral("title=x")}),
            p, sha, p, name);
        expectRefused(tags({QStringLiteral("write"), p, QStringLiteral("--remove-cover")}), p, sha,
                      p, name);
        // The library's cover functions, which the window uses, refuse as well.
        QString error;
        // These library calls run in this test process, with no tool involved; the error text must
        // name the file.
        EXPECT_FALSE(coverart::embedCover(p, tpfix::jpegOf(8, 8, 1),
                                          coverart::CoverOrigin::Clipboard, &error))
            << name;
        EXPECT_TRUE(error.contains(p)) << name << ": " << error.toStdString();
        // Cover removal reports Failed, and the file hash is checked once more after both library
        // calls.
        EXPECT_EQ(coverart::removeCover(p, &error), coverart::RemoveResult::Failed) << name;
        EXPECT_EQ(testsupport::fileSha256(p), sha) << name;
    }
}

TEST(ToolTagsWrongContent, AFifoUnderAnAudioNameIsRefusedAtOnce) {
    QTemporaryDir dir;
    for (const char* name : {"pipe.mp3", "pipe.flac", "pipe.ogg", "pipe.wma"}) {
        const QString p = dir.filePath(QLatin1String(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        // Nobody writes into the FIFO: a reader that opened it would wait for ever.
        const auto r = testsupport::run(testsupport::toolPath(),
                                        {QStringLiteral("tags"), QStringLiteral("write"), p,
                                         QStringLiteral("--set"), QStringLiteral("title=x")},
                                        20000);
        // The FIFO run must end with exit 1 and a message naming the pipe.
        EXPECT_EQ(r.exitCode, 1) << name << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains(QFile::encodeName(p))) << name << ": " << r.err.constData();
    }
}

TEST(ToolTagsWrongContent, CoversMustDecodeAsPictures) {
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("t.mp3"));
    ASSERT_TRUE(testsupport::makeTone(mp3, 1));
    const QByteArray sha = testsupport::fileSha256(mp3);
    const QByteArray jpeg = tpfix::jpegOf(16, 16, 40);
    // Each case starts like a picture or is cut short: fake headers padded to 3000 bytes, the
    // first 20 bytes of a real JPEG, or nothing at all.
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"text.jpg", "not a picture\n"},
        {"header-only.jpg", testsupport::fakeJpeg(3000)},
        {"header-only.png", testsupport::fakePng(3000)},
        {"cut.jpg", jpeg.left(20)},
        {"empty.jpg", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString pic = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(testsupport::writeFile(pic, c.content));
        const auto r = tags({QStringLiteral("write"), mp3, QStringLiteral("--cover"), pic});
        // Here the culprit is the picture path, while the file that must stay unchanged is the
        // MP3.
        expectRefused(r, mp3, sha, pic, c.name);
        TagPicture loaded;
        QString error;
        // The library's loader and embedder must refuse the same bytes the tool refused.
        EXPECT_FALSE(coverart::loadCoverFile(pic, &loaded, &error)) << c.name;
        EXPECT_FALSE(coverart::embedCover(mp3, c.content, coverart::CoverOrigin::File, &error))
            << c.name;
        EXPECT_EQ(testsupport::fileSha256(mp3), sha) << c.name;
    }
    // Real pictures are taken.
    const QString png = dir.filePath(QStringLiteral("good.png"));
    // ffmpeg's lavfi color source writes a single 16x12 red frame as a real PNG.
    ASSERT_EQ(testsupport::run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=red:s=16x12"), QStringLiteral("-frames:v"),
                                QStringLiteral("1"), png})
                  .exitCode,
              0);
    TagPicture loaded;
    QString error;
    // A loaded PNG keeps its exact file bytes and gets the mime type image/png.
    ASSERT_TRUE(coverart::loadCoverFile(png, &loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded.mime, QStringLiteral("image/png"));
    EXPECT_EQ(loaded.data, testsupport::readFile(png));
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    ASSERT_TRUE(testsupport::writeFile(good, jpeg));
    // A decodable JPEG is accepted, and the MP3 hash changes as a result.
    const auto r = tags({QStringLiteral("write"), mp3, QStringLiteral("--cover"), good});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_NE(testsupport::fileSha256(mp3), sha);
}
