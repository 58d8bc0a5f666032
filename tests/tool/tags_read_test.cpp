// vaskelo-tool tags read on files that are not what their names say: exit status 1 and one
// line naming the file and the format, never empty fields with status 0.
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ToolTagsRead, ContentThatIsNotItsFormatIsRefused) {
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    const QByteArray text = "just some text, not audio\n";
    ASSERT_TRUE(testsupport::makeTone(d + "tone.flac", 0.3));
    const struct {
        const char* name;
        QByteArray content; // empty: copied from the FLAC tone
        const char* says;
    } cases[] = {
        {"text.mp3", text, "not an MP3 file"},
        {"empty.mp3", QByteArray(), "not an MP3 file"},
        {"flac.mp3", "flac", "not an MP3 file"},
        {"text.flac", text, "not a FLAC file"},
        {"text.ogg", text, "not an Ogg file"},
        {"text.opus", text, "not an Opus file"},
        {"text.wma", text, "not a WMA file"},
        {"missing.mp3", "missing", "file or folder not found"},
    };
    for (const auto& c : cases) {
        const QString path = d + c.name;
        if (c.content == "flac") {
            ASSERT_TRUE(QFile::copy(d + "tone.flac", path));
        } else if (c.content != "missing") {
            ASSERT_TRUE(testsupport::writeFile(path, c.content));
        }
        const auto r = testsupport::run(testsupport::toolPath(), {"tags", "read", path});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.constData();
        EXPECT_EQ(r.err, "tags read: " + path.toUtf8() + ": " + c.says + "\n");
    }
    // The real FLAC still reads.
    EXPECT_EQ(testsupport::run(testsupport::toolPath(), {"tags", "read", d + "tone.flac"}).exitCode,
              0);
}

} // namespace
