// A new work directory: the three folders below it are made at once with every missing parent,
// the four folder keys are stored, and the next start finds the very same folders. A work
// directory that cannot be made changes nothing and says why.
#include "base/Directories.h"
#include "base/FileErrors.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "settings/WorkDirectory.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace SettingsKeys;
using testsupport::ScratchHome;

// Reads a key from the directories section of the file; "<unset>" marks a key that is missing.
QString stored(const QString& key) {
    return readIniValue(iniPath, kDirectories, key).value_or(QStringLiteral("<unset>"));
}

class WorkDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        // setupDirectories sets iniPath and the folder globals under the scratch home before each
        // test.
        setupDirectories(home_.path());
    }
    ScratchHome home_;
};

TEST_F(WorkDirectoryTest, FoldersMadeAtOnceKeysStoredAndTheNextStartAgrees) {
    struct Case {
        const char* name;
        QString chosen;
        QString expectedWork;
        QString below; // where the three folders go
    };
    const QString h = home_.path();
    const QString music = GetMusicFolder();
    ASSERT_FALSE(music.isEmpty());
    // The stored work directory loses its trailing slash, while below always ends in '/'. For the
    // music folder, the three folders go into a "vaskelo" folder below it.
    const Case cases[] = {
        {"plain", h + "work", h + "work", h + "work/"},
        {"trailing slash", h + "slash/", h + "slash", h + "slash/"},
        {"missing parents", h + "a/b/c", h + "a/b/c", h + "a/b/c/"},
        {"blank and umlaut", h + "Mein Ordner ä", h + "Mein Ordner ä", h + "Mein Ordner ä/"},
        // The start puts them one level deeper when the work directory is the music folder.
        {"music folder", music, QDir::cleanPath(music), QDir::cleanPath(music) + "/vaskelo/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // If the work directory is refused, the test stops and prints the error text.
        ASSERT_TRUE(settings::applyWorkDirectory(c.chosen, &error)) << error.toStdString();
        const QString conv = c.below + "Converted-Audiofiles";
        const QString lists = c.below + "playlists";
        const QString recs = c.below + "Records";
        for (const QString& f : {conv, lists, recs})
            EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
        EXPECT_EQ(stored(kWorkDirectory), c.expectedWork);
        EXPECT_EQ(stored(kConvertDirectory), conv);
        EXPECT_EQ(stored(kPlaylistPath), lists);
        EXPECT_EQ(stored(kRecordDirectory), recs);
        // The globals change along with the file: RecordDirectory equals the Records folder, and
        // ClearedSoundDir is the converted folder plus "/Normalized Sound Files".
        EXPECT_EQ(RecordDirectory, recs);
        EXPECT_EQ(ClearedSoundDir, conv + "/Normalized Sound Files");
        // A fresh start computes the folders from the stored work directory: the same ones.
        Workdirectory.clear();
        RecordDirectory.clear();
        readDirectories(h);
        EXPECT_EQ(Workdirectory, c.expectedWork);
        EXPECT_EQ(ConvertDirectory, conv);
        EXPECT_EQ(PlaylistPfad, lists);
        EXPECT_EQ(RecordDirectory, recs);
    }
}

TEST_F(WorkDirectoryTest, AWorkDirectoryThatCannotBeMadeChangesNothing) {
    const QString h = home_.path();
    ASSERT_TRUE(testsupport::writeFile(h + "afile", "x"));
    ASSERT_TRUE(QDir().mkpath(h + "hasfile"));
    ASSERT_TRUE(testsupport::writeFile(h + "hasfile/Records", "not a folder"));
    ASSERT_TRUE(QDir().mkpath(h + "hasfifo"));
    // A FIFO named playlists blocks that folder just as a plain file would.
    ASSERT_TRUE(testsupport::makeFifo(h + "hasfifo/playlists"));
    ASSERT_TRUE(QDir().mkpath(h + "locked"));
    // Mode 0500 lets the owner list the folder but not create entries in it.
    ASSERT_EQ(::chmod(QFile::encodeName(h + "locked").constData(), 0500), 0);
    struct Case {
        const char* name;
        QString chosen;
        QString named; // the folder the message names
        // cause is the errno whose fileErrorCause text the message must contain; 0 means the
        // LineBreakInValue text is expected instead.
        int cause;
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"below a file", h + "afile/music", h + "afile/music/Converted-Audiofiles", ENOTDIR, false},
        {"a file named Records", h + "hasfile", h + "hasfile/Records", ENOTDIR, false},
        {"a FIFO named playlists", h + "hasfifo", h + "hasfifo/playlists", ENOTDIR, false},
        {"a folder without write access", h + "locked", h + "locked/Converted-Audiofiles", EACCES,
         true},
        {"an empty name", QStringLiteral("  "), QStringLiteral("  "), ENOENT, false},
        {"a line break", h + "two\nlines", h + "two\nlines", 0, false},
    };
    // The snapshot is taken once before all cases, so any refused case that writes to the file or
    // the globals shows up in every later comparison.
    const QString settingsBefore = QString::fromUtf8(testsupport::readFile(iniPath + inifile));
    const QString workBefore = Workdirectory;
    const QString recordBefore = RecordDirectory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // root writes anywhere
        QString error;
        // A chosen name of two blanks is expected to fail with ENOENT, and the message must quote
        // those two blanks.
        EXPECT_FALSE(settings::applyWorkDirectory(c.chosen, &error));
        EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.cause ? fileErrorCause(c.cause) : tx(Tx::LineBreakInValue)))
            << error.toStdString();
        EXPECT_EQ(QString::fromUtf8(testsupport::readFile(iniPath + inifile)), settingsBefore);
        EXPECT_EQ(Workdirectory, workBefore);
        EXPECT_EQ(RecordDirectory, recordBefore);
        // The folder whose name holds a line break must never be made, in any case.
        EXPECT_FALSE(QFileInfo::exists(h + "two\nlines"));
    }
    ::chmod(QFile::encodeName(h + "locked").constData(), 0700);
}

} // namespace
