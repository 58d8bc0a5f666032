/*
 * Exercises the settings file: reading and writing string and integer keys by section, the code
 * page used and the repair of misread text, and writing by renaming a new file over the old one.
 * It also covers refusal of unusable or hostile files at the settings path, refusal of values and
 * names that would break lines, and the setup, filling, backup and restore of the directory keys.
 * Each test starts a testsupport::ScratchHome. The Read and write functions get its path directly,
 * while iniInt, setIniInt, iniString and setIniString take no folder, yet their results show up in
 * the same file.
 */
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <functional>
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
    // ASSERT_TRUE in a void helper ends only this helper, not the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

} // namespace

TEST(IniFile, MissingThingsGiveTheDefault) {
    testsupport::ScratchHome home;
    // Before any file exists, both readers return the default passed in.
    EXPECT_EQ(ReadIniFileString(home.path(), "settings", "skin", "def"), QStringLiteral("def"));
    EXPECT_EQ(ReadIniFileInt(home.path(), "settings", "volume", 42), 42);
    // A value that is not a number gives the integer default, and so does a missing section. A
    // value that is present but empty reads as an empty string, not as the default.
    writeBytes(home.path() + "vaskelo.ini", "[settings]\nvolume=loud\nx=\n");
    EXPECT_EQ(ReadIniFileInt(home.path(), "settings", "volume", 42), 42);
    EXPECT_EQ(ReadIniFileInt(home.path(), "other", "volume", 7), 7);
    EXPECT_EQ(ReadIniFileString(home.path(), "settings", "x", "d"), QString());
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndWritesAreSeenAtOnce) {
    testsupport::ScratchHome home;
    // Section and key names match without regard to case, so writing with other casing updates the
    // existing key.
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
    // The repair depends on the character after U+00C3: a lowercase "a" turns the pair into the
    // single character 161, while an uppercase "A" leaves both characters as they are.
    writeIniFileString(home.path(), "d", "k", QString::fromUtf16(u"\u00C3a"));
    EXPECT_EQ(ReadIniFileString(home.path(), "d", "k", ""), QString(QChar(161)));
    writeIniFileString(home.path(), "d", "k", QString::fromUtf16(u"\u00C3A"));
    EXPECT_EQ(ReadIniFileString(home.path(), "d", "k", ""), QString::fromUtf16(u"\u00C3A"));
}

TEST(IniFile, CodePageKeepsEveryCharacter) {
    testsupport::ScratchHome home;
    const QString latin = QString::fromUtf16(u"/Musik/Gr\u00FC\u00DFe \u20AC");
    // Text that fits Windows-1252 is stored in that single-byte code page, "€" as byte 0x80.
    // Cyrillic and CJK text still reads back unchanged, and writing it leaves the other key
    // intact.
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
    // The file starts with the UTF-8 byte order mark and uses CRLF line ends. Spaces around "="
    // and after the value are trimmed, so " 33 " reads as 33.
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
    // The file is opened before the second write, so the old content stays reachable through this
    // handle. A different inode afterwards proves that the path now names a new file.
    QFile held(file);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    writeIniFileString(home.path(), "s", "k", "new and longer");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    // The exact old bytes also show the stored format: a section line, then key=value, each ending
    // in a newline.
    EXPECT_EQ(held.readAll(), QByteArray("[s]\nk=old\n"));
    EXPECT_EQ(ReadIniFileString(home.path(), "s", "k", ""), "new and longer");
    // Nothing is left beside it.
    EXPECT_EQ(QDir(home.path()).entryList({"vaskelo.ini*"}, QDir::Files | QDir::Hidden).size(), 1);
}

// What the settings file name may hold on a hostile or broken disk. Anything that is not a
// regular file of sane size gives every reader its default at once and is never replaced;
// damaged text still reads, and the next write repairs the key.
TEST(IniFile, HostileSettingsFilesNeitherHangNorGetReplaced) {
    testsupport::ScratchHome home;
    const QString ini = home.path() + "vaskelo.ini";
    const QString fifo = home.path() + "fifo";
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    // The 64 KiB of random bytes differ on every run, and the file must still be read and
    // rewritten.
    QByteArray binary(64 * 1024, '\0');
    for (char& c : binary)
        c = char(QRandomGenerator::global()->bounded(256));
    // usable tells whether reads and writes must work. For the other cases the settings file must
    // yield defaults and stay exactly as it was.
    struct Case {
        const char* name;
        std::function<bool()> make;
        bool usable;
    };
    // Links to devices whose reads never end or never reach the end of file.
    const auto link = [&](const char* to) { return QFile::link(QString::fromLatin1(to), ini); };
    const Case cases[] = {
        {"fifo", [&] { return testsupport::makeFifo(ini); }, false},
        {"zero device", [&] { return link("/dev/zero"); }, false},
        {"random device", [&] { return link("/dev/urandom"); }, false},
        {"folder", [&] { return QDir().mkpath(ini); }, false},
        {"huge",
         [&] {
             QFile f(ini);
             // A valid volume key at the start followed by a resize to 200 MiB, so the size alone
             // must make the file unusable.
             return f.open(QIODevice::WriteOnly) && f.write("[settings]\nvolume=5\n") > 0 &&
                    f.resize(qint64(200) << 20);
         },
         false},
        {"64 kB of binary", [&] { return testsupport::writeFile(ini, binary); }, true},
        {"cut in a value", [&] { return testsupport::writeFile(ini, "[settings]\nvol"); }, true},
        {"cut in a section", [&] { return testsupport::writeFile(ini, "[sett"); }, true},
        {"only NULs", [&] { return testsupport::writeFile(ini, QByteArray(4096, '\0')); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals run because the previous case may have left a file, a link or a folder.
        // QFile::remove deletes a link itself, not its target.
        QFile::remove(ini);
        QDir(ini).removeRecursively();
        ASSERT_TRUE(c.make());
        struct stat before {};
        // lstat describes the link or FIFO itself rather than its target, and that is what is
        // compared after the writes.
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &before), 0);
        int volume = 0;
        bool written = false;
        // A FIFO given as the settings file is set free after the limit, so a hang fails here.
        EXPECT_TRUE(testsupport::returnsWithin(5000, c.usable ? fifo : ini, [&] {
            volume = iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 77);
            written = setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 12);
        }));
        // written must be false exactly when the file is unusable.
        EXPECT_EQ(written, c.usable);
        if (c.usable) {
            EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 77), 12);
            continue;
        }
        // The read done under the time limit gave the default 77.
        EXPECT_EQ(volume, 77);
        QString error;
        EXPECT_FALSE(writeIniValue(home.path(), SettingsKeys::kSettings, SettingsKeys::kVolume, "3",
                                   &error));
        EXPECT_TRUE(error.startsWith(tx(Tx::CannotWrite).arg(ini, QString())))
            << error.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &after), 0);
        // The same inode, mode and size show that the file was neither renamed over nor written
        // to.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        // No hidden temporary file may remain beside it after a refused write.
        EXPECT_EQ(QDir(home.path()).entryList({".vaskelo.ini*"}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// A value or name that would end its line and start another one could set any key.
TEST(IniFile, WritesThatWouldInjectLinesAreRefused) {
    testsupport::ScratchHome home;
    // Volume 40 is the baseline, so any refused write that slipped through would show in the bytes
    // or in the value.
    ASSERT_TRUE(setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 40));
    const QByteArray old = fileBytes(home.path() + "vaskelo.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        Tx cause;
    };
    // Line breaks in a value are refused. Key names with a line break, "=", a leading space or no
    // characters are refused, and so are section names with "]" and a line break.
    const Case cases[] = {
        {"directories", "path", "/music/x\n[settings]\nvolume=0", Tx::LineBreakInValue},
        {"directories", "path", "/music/x\rvolume=0", Tx::LineBreakInValue},
        {"settings", "volume=0\nskin", "x", Tx::InvalidSettingsName},
        {"settings", "a=b", "x", Tx::InvalidSettingsName},
        {"settings", "", "x", Tx::InvalidSettingsName},
        {"settings", " volume", "x", Tx::InvalidSettingsName},
        {"settings]\n[directories", "path", "x", Tx::InvalidSettingsName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QString error;
        EXPECT_FALSE(writeIniValue(home.path(), c.section, c.key, c.value, &error));
        EXPECT_TRUE(error.endsWith(tx(c.cause))) << error.toStdString();
    }
    // The file stays unchanged byte for byte after all the refusals.
    EXPECT_EQ(fileBytes(home.path() + "vaskelo.ini"), old);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 0), 40);
}

TEST(Directories, WorkFolderBesideOrBelowTheMusicFolder) {
    testsupport::ScratchHome home;
    const QString music = GetMusicFolder();
    ASSERT_FALSE(music.isEmpty());

    // A work folder equal to the music folder, with or without its trailing slash, places the
    // directory in a named subfolder of the music folder, not directly inside it.
    Workdirectory = music;
    EXPECT_EQ(set_directories("playlistpath", "playlists"),
              withTrailingSlash(music) + "vaskelo/playlists");
    Workdirectory = withTrailingSlash(music);
    EXPECT_EQ(set_directories("recorddirectory", "Records"),
              withTrailingSlash(music) + "vaskelo/Records");

    // Any other work folder gets the directory directly below it. set_directories also creates the
    // folder and stores its path under a key matched without regard to case.
    Workdirectory = home.path() + "work";
    EXPECT_EQ(set_directories("convertdirectory", "Converted-Audiofiles"),
              home.path() + "work/Converted-Audiofiles");
    EXPECT_TRUE(QDir(home.path() + "work/Converted-Audiofiles").exists());
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "ConvertDirectory", ""),
              home.path() + "work/Converted-Audiofiles");
}

TEST(Directories, StartUpRewritesDeletedKeysAndFillsEmptyOnes) {
    testsupport::ScratchHome home;
    // Sets globals such as Workdirectory, prgffmpeg and ClearedSoundDir, and writes the directory
    // keys into the settings file under the given folder.
    setupDirectories(home.path());
    const QString playlists = iniString(SettingsKeys::kDirectories, "playlistpath", "");
    EXPECT_FALSE(playlists.isEmpty());
    // Deleting the key: the next start writes it again.
    writeBytes(home.path() + "vaskelo.ini",
               "[directories]\nworkdirectory=" + Workdirectory.toUtf8() + "\n");
    setupDirectories(home.path());
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "playlistpath", ""), playlists);
    // The ffmpeg path is built from the folder passed to setupDirectories.
    EXPECT_EQ(prgffmpeg, home.path() + "ffmpeg/ffmpeg");
    EXPECT_TRUE(QDir(ClearedSoundDir).exists());

    // A value of only spaces counts as empty, and fillEmptyDirectoryKeys replaces it with
    // Workdirectory.
    setIniString(SettingsKeys::kDirectories, "path", "  ");
    fillEmptyDirectoryKeys();
    EXPECT_EQ(iniString(SettingsKeys::kDirectories, "path", ""), Workdirectory);
}

TEST(Directories, BackupAndRestore) {
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, "volume", 17);
    writeBytes(iniPath + "vaskelo.db", "db-1");
    // Both the settings and the database file are saved here. After both are changed,
    // loadEinstellungen must bring back volume 17 and "db-1".
    SaveEinstellungen();
    setIniInt(SettingsKeys::kSettings, "volume", 99);
    writeBytes(iniPath + "vaskelo.db", "db-2");
    loadEinstellungen();
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, "volume", 0), 17);
    EXPECT_EQ(fileBytes(iniPath + "vaskelo.db"), QByteArray("db-1"));
    // A data folder of its own keeps its backup copies too.
    EXPECT_EQ(iniSavePath, iniPath + "backup/");
}
