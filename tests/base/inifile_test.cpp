#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray fileBytes(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& p, const QByteArray& b) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

} // namespace

TEST(IniFile, MissingThingsGiveTheDefault) {
    testsupport::ScratchHome home;
    EXPECT_EQ(ReadIniFileString(home.path(), "settings", "skin", "def"), QStringLiteral("def"));
    EXPECT_EQ(ReadIniFileInt(home.path(), "settings", "volume", 42), 42);
    writeBytes(home.path() + "vaskelo.ini", "[settings]\nvolume=loud\nx=\n");
    EXPECT_EQ(ReadIniFileInt(home.path(), "settings", "volume", 42), 42);
    EXPECT_EQ(ReadIniFileInt(home.path(), "other", "volume", 7), 7);
    EXPECT_EQ(ReadIniFileString(home.path(), "settings", "x", "d"), QString());
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndWritesAreSeenAtOnce) {
    testsupport::ScratchHome home;
    writeIniFileString(home.path(), "directories", "ConvertDirectory", "/a");
    EXPECT_EQ(ReadIniFileString(home.path(), "DIRECTORIES", "convertdirectory", ""), "/a");
    writeIniFileString(home.path(), "Directories", "convertdirectory", "/b");
    EXPECT_EQ(ReadIniFileString(home.path(), "directories", "ConvertDirectory", ""), "/b");
    EXPECT_TRUE(writeIniFileInt(home.path(), "settings", "language", 2));
    EXPECT_EQ(ReadIniFileInt(home.path(), "Settings", "LANGUAGE", 1), 2);
    // One key, one line: the rewrite replaced it instead of adding a second one.
    EXPECT_EQ(fileBytes(home.path() + "vaskelo.ini").toLower().count("convertdirectory="), 1);
}

TEST(IniFile, RepairOfUtf8ReadAsSingleBytes) {
    testsupport::ScratchHome home;
    // An editor saved UTF-8 "ä"; a single-byte read sees U+00C3 U+00A4.
    writeIniFileString(home.path(), "d", "k", QString::fromUtf16(u"M\u00C3\u00A4rz"));
    EXPECT_EQ(ReadIniFileString(home.path(), "d", "k", ""), QString::fromUtf16(u"M\u00E4rz"));
    writeIniFileString(home.path(), "d", "k", QString::fromUtf16(u"\u00C3a"));
    EXPECT_EQ(ReadIniFileString(home.path(), "d", "k", ""), QString(QChar(161)));
    writeIniFileString(home.path(), "d", "k", QString::fromUtf16(u"\u00C3A"));
    EXPECT_EQ(ReadIniFileString(home.path(), "d", "k", ""), QString::fromUtf16(u"\u00C3A"));
}

TEST(IniFile, CodePageKeepsEveryCharacter) {
    testsupport::ScratchHome home;
    const QString latin = QString::fromUtf16(u"/Musik/Gr\u00FC\u00DFe \u20AC");
    writeIniFileString(home.path(), "directories", "path", latin);
    // Fits Windows-1252: stored as single bytes, read back unchanged.
    EXPECT_TRUE(fileBytes(home.path() + "vaskelo.ini")
                    .contains("Gr\xFC\xDF"
                              "e \x80"));
    EXPECT_EQ(ReadIniFileString(home.path(), "directories", "path", ""), latin);
    const QString wide =
        QString::fromUtf16(u"/Musik/\u041C\u0443\u0437\u044B\u043A\u0430 \u97F3\u697D");
    writeIniFileString(home.path(), "directories", "path2", wide);
    EXPECT_EQ(ReadIniFileString(home.path(), "directories", "path2", ""), wide);
    EXPECT_EQ(ReadIniFileString(home.path(), "directories", "path", ""), latin);
}

TEST(IniFile, ReadsWindowsLineEndsAndAByteOrderMark) {
    testsupport::ScratchHome home;
    writeBytes(home.path() + "vaskelo.ini",
               "\xEF\xBB\xBF[settings]\r\nvolume = 33 \r\nskin=Dark\r\n");
    EXPECT_EQ(ReadIniFileInt(home.path(), "settings", "volume", 0), 33);
    EXPECT_EQ(ReadIniFileString(home.path(), "settings", "skin", ""), "Dark");
}

TEST(IniFile, WritesReplaceTheFileInsteadOfRewritingIt) {
    // A reader holding the old file keeps seeing it whole: the new content goes to a new
    // file that is renamed over the old one, so a crash mid-write cannot truncate it.
    testsupport::ScratchHome home;
    writeIniFileString(home.path(), "s", "k", "old");
    const QString file = home.path() + "vaskelo.ini";
    QFile held(file);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    writeIniFileString(home.path(), "s", "k", "new and longer");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(held.readAll(), QByteArray("[s]\nk=old\n"));
    EXPECT_EQ(ReadIniFileString(home.path(), "s", "k", ""), "new and longer");
    // Nothing is left beside it.
    EXPECT_EQ(QDir(home.path()).entryList({"vaskelo.ini*"}, QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Directories, WorkFolderBesideOrBelowTheMusicFolder) {
    testsupport::ScratchHome home;
    const QString music = GetMusicFolder();
    ASSERT_FALSE(music.isEmpty());

    Workdirectory = music;
    EXPECT_EQ(set_directories("playlistpath", "playlists"),
              withTrailingSlash(music) + "vaskelo/playlists");
    Workdirectory = withTrailingSlash(music);
    EXPECT_EQ(set_directories("recorddirectory", "Records"),
              withTrailingSlash(music) + "vaskelo/Records");

    Workdirectory = home.path() + "work";
    EXPECT_EQ(set_directories("convertdirectory", "Converted-Audiofiles"),
              home.path() + "work/Converted-Audiofiles");
    EXPECT_TRUE(QDir(home.path() + "work/Converted-Audiofiles").exists());
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "ConvertDirectory", ""),
              home.path() + "work/Converted-Audiofiles");
}

TEST(Directories, StartUpRewritesDeletedKeysAndFillsEmptyOnes) {
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    const QString playlists = iniString(SettingsKeys::kDirectories, "playlistpath", "");
    EXPECT_FALSE(playlists.isEmpty());
    // Deleting the key: the next start writes it again.
    writeBytes(home.path() + "vaskelo.ini",
               "[directories]\nworkdirectory=" + Workdirectory.toUtf8() + "\n");
    setupDirectories(home.path());
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "playlistpath", ""), playlists);
    EXPECT_EQ(prgffmpeg, home.path() + "ffmpeg/ffmpeg");
    EXPECT_TRUE(QDir(ClearedSoundDir).exists());

    setIniString(SettingsKeys::kDirectories, "path", "  ");
    fillEmptyDirectoryKeys();
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "path", ""), Workdirectory);
}

TEST(Directories, BackupAndRestore) {
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, "volume", 17);
    writeBytes(iniPath + "vaskelo.db", "db-1");
    SaveEinstellungen();
    setIniInt(SettingsKeys::kSettings, "volume", 99);
    writeBytes(iniPath + "vaskelo.db", "db-2");
    loadEinstellungen();
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, "volume", 0), 17);
    EXPECT_EQ(fileBytes(iniPath + "vaskelo.db"), QByteArray("db-1"));
    // A data folder of its own keeps its backup copies too.
    EXPECT_EQ(iniSavePath, iniPath + "backup/");
}
