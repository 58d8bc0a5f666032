// Where a run keeps its settings, databases and backup copies, with and without
// VASKELO_DATA_DIR, and a run that only reads its folders and changes nothing on disk.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(DataDir, SettingsDatabasesAndBackupsLiveInTheDataFolder) {
    testsupport::ScratchHome home;
    const QString program = home.path() + "program/";
    const QString data = home.path() + "profile a/";
    ASSERT_TRUE(QDir().mkpath(program));
    // A relative or untidy name means the same folder.
    qputenv("VASKELO_DATA_DIR", (home.path() + "profile a//x/..").toUtf8());
    setupDirectories(program);
    EXPECT_EQ(AppPath, program);
    EXPECT_EQ(iniPath, data);
    EXPECT_EQ(iniSavePath, data + "backup/");
    EXPECT_TRUE(QDir(data + "backup").exists());

    setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 23);
    EXPECT_TRUE(QFile::exists(data + "vaskelo.ini"));
    SaveEinstellungen();
    EXPECT_TRUE(QFile::exists(data + "backup/vaskelo.ini"));
    EXPECT_FALSE(QFile::exists(program + "vaskelo.ini"));

    // A second profile does not see the first one's settings or backups.
    qputenv("VASKELO_DATA_DIR", (home.path() + "profile b").toUtf8());
    setupDirectories(program);
    loadEinstellungen();
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, -1), -1);
}

TEST(DataDir, WithoutItTheProgramFolderHoldsTheSettings) {
    testsupport::ScratchHome home;
    qunsetenv("VASKELO_DATA_DIR");
    setupDirectories(home.path());
    EXPECT_EQ(iniPath, home.path());
    EXPECT_TRUE(iniSavePath.endsWith("Vaskelo/"));
    EXPECT_TRUE(iniSavePath.startsWith(home.path() + "home/")) << iniSavePath.toStdString();
}

// An installed program folder is writable for root, yet settings still go to the user's data
// folder and nothing is written beside the program.
TEST(DataDir, InstalledProgramFolderKeepsSettingsInTheUsersFolder) {
    testsupport::ScratchHome home;
    qunsetenv("VASKELO_DATA_DIR");
    const QString program = home.path() + "usr/lib/vaskelo/";
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(testsupport::writeFile(program + "installed", "marker\n"));
    setupDirectories(program);
    const QString userData = home.path() + "home/.local/share/vaskelo/";
    EXPECT_EQ(AppPath, program);
    EXPECT_EQ(iniPath, userData);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 42);
    EXPECT_TRUE(QFile::exists(userData + "vaskelo.ini"));
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"installed"});
}

TEST(DataDir, ReadingTheFoldersCreatesAndWritesNothing) {
    testsupport::ScratchHome home;
    const QString data = home.path() + "data/";
    ASSERT_TRUE(QDir().mkpath(data));
    qputenv("VASKELO_DATA_DIR", data.toUtf8());
    const QByteArray ini = "[directories]\nworkdirectory=" + home.path().toUtf8() +
                           "gone/music\nconvertdirectory=/nowhere/old\n";
    ASSERT_TRUE(testsupport::writeFile(data + "vaskelo.ini", ini));
    const QStringList before = testsupport::fileTree(home.path());

    readDirectories(home.path());
    EXPECT_EQ(iniPath, data);
    EXPECT_EQ(Workdirectory, home.path() + "gone/music");
    // The same folder the program would use, computed but not made.
    EXPECT_EQ(ConvertDirectory, home.path() + "gone/music/Converted-Audiofiles");
    EXPECT_EQ(testsupport::fileTree(home.path()), before);
    EXPECT_EQ(testsupport::readFile(data + "vaskelo.ini"), ini);

    // The program makes them and records them.
    setupDirectories(home.path());
    EXPECT_TRUE(QDir(ConvertDirectory).exists());
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, SettingsKeys::kConvertDirectory, ""),
              ConvertDirectory);
}

TEST(DataDir, ReadOnlySettingsRefuseEveryWrite) {
    testsupport::ScratchHome home;
    setSettingsReadOnly(true);
    EXPECT_FALSE(setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 5));
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, "x");
    set_directories("playlistpath", "playlists");
    setSettingsReadOnly(false);
    EXPECT_FALSE(QFile::exists(iniPath + inifile));
    EXPECT_TRUE(setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 5));
}

} // namespace
