// MP3s made by conversion carry their fields in the ID3v2 tag only: no ID3v1 tag, whose
// Latin-1 fields ffmpeg would fill with UTF-8 bytes.
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(ConvertMp3Tags, NoId3v1TagAndTheFieldsInId3v2) {
    // Skips unless the system python3 can import mutagen, which reads the tag back below.
    if (testsupport::run(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"), QStringLiteral("import mutagen")})
            .exitCode != 0)
        GTEST_SKIP() << "python3-mutagen missing";
    testsupport::ScratchHome home;
    const QString in = home.path() + QStringLiteral("in.flac");
    // The title holds characters outside Latin-1, which an ID3v1 field could not hold.
    const QString title = QStringLiteral("Grüße \u2603 \u65e5\u672c");
    ASSERT_TRUE(
        testsupport::makeTone(in, 1, 440, 44100, 2,
                              {QStringLiteral("-metadata"), QStringLiteral("title=") + title,
                               QStringLiteral("-metadata"), QStringLiteral("artist=Café")}));
    const QString to = home.path() + QStringLiteral("out");
    const auto r =
        testsupport::run(testsupport::toolPath(), {QStringLiteral("convert"), QStringLiteral("mp3"),
                                                   in, QStringLiteral("--to"), to});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString mp3 = to + QStringLiteral("/in.mp3");
    const QByteArray bytes = testsupport::readFile(mp3);
    // An ID3v1 tag fills the last 128 bytes and begins with "TAG", so the file must be longer than
    // that for the check to mean anything.
    ASSERT_GT(bytes.size(), 128);
    EXPECT_FALSE(bytes.right(128).startsWith("TAG")) << "an ID3v1 tag was written";
    // TIT2 and TPE1 are the ID3v2 title and artist frames; the script prints them joined by '|'.
    const QString fields =
        testsupport::python3(QStringLiteral("import sys\n"
                                            "from mutagen.id3 import ID3\n"
                                            "t = ID3(sys.argv[1])\n"
                                            "print(t['TIT2'].text[0] + '|' + t['TPE1'].text[0])"),
                             {mp3});
    EXPECT_EQ(fields, title + QStringLiteral("|Café"));
}
