// The tools are found only beside the program; their presence tests and the version text.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/ExternalTools.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Sets the program folder and derives the ffmpeg folder and program from it; the folder must end
// with '/', since the parts are appended without a separator.
void pointAppPathAt(const QString& folder) {
    AppPath = folder;
    ffmpegpath = AppPath + QStringLiteral("ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
}

TEST(ExternalToolsTest, PresenceFollowsTheFilesBesideTheProgram) {
    testsupport::ScratchHome home;
    pointAppPathAt(home.path());
    // An empty folder: none of the tools is found.
    EXPECT_FALSE(f_lameOK());
    EXPECT_FALSE(f_vorbisEncodeOK());
    EXPECT_FALSE(f_flacOK());
    EXPECT_FALSE(ffmpegFolderOK());

    ASSERT_TRUE(QDir().mkpath(home.path() + "bin"));
    // The tools are looked up in "bin/" beneath the program folder; a symbolic link to a system
    // tool counts as present.
    ASSERT_TRUE(QFile::link("/usr/bin/lame", home.path() + "bin/lame"));
    ASSERT_TRUE(QFile::link("/usr/bin/flac", home.path() + "bin/flac"));
    EXPECT_TRUE(f_lameOK());
    EXPECT_FALSE(f_vorbisEncodeOK());
    EXPECT_TRUE(f_flacOK());
    EXPECT_EQ(lamePath(), home.path() + "bin/lame");
    // The Ogg encoder's path names oggenc2 whether or not that file exists.
    EXPECT_EQ(vorbisEncodePath(), home.path() + "bin/oggenc2");
    // Whatever is on the PATH does not count.
    EXPECT_TRUE(testsupport::haveProgram("oggenc"));
    EXPECT_FALSE(f_vorbisEncodeOK());

    ASSERT_TRUE(QDir().mkpath(home.path() + "ffmpeg"));
    // For ffmpeg only the folder is checked: an empty one is enough.
    EXPECT_TRUE(ffmpegFolderOK());
}

TEST(ExternalToolsTest, TheBuildFolderHasEveryTool) {
    pointAppPathAt(testsupport::buildDir() + "/");
    EXPECT_TRUE(f_lameOK());
    EXPECT_TRUE(f_vorbisEncodeOK());
    EXPECT_TRUE(f_flacOK());
    EXPECT_TRUE(ffmpegFolderOK());
}

TEST(ExternalToolsTest, FfmpegVersionText) {
    pointAppPathAt(testsupport::buildDir() + "/");
    const FfmpegVersion v = ffmpegVersion();
    EXPECT_TRUE(v.ok);
    EXPECT_TRUE(v.text.startsWith("ffmpeg version")) << v.text.left(80).toStdString();
    EXPECT_TRUE(v.text.contains("configuration:"));
}

TEST(ExternalToolsTest, MissingFfmpegMessages) {
    testsupport::ScratchHome home;
    pointAppPathAt(home.path());
    Language = 1;
    // The missing-ffmpeg message names the folder; the version check's text names the program
    // inside it.
    EXPECT_EQ(ffmpegMissingMessage(), "kann " + home.path() + "ffmpeg/ nicht finden");
    const FfmpegVersion v = ffmpegVersion();
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.text, "kann " + home.path() + "ffmpeg/ffmpeg nicht finden");
    Language = 2;
    EXPECT_EQ(ffmpegMissingMessage(), "can't find " + home.path() + "ffmpeg/");
    Language = 1;
}

} // namespace
