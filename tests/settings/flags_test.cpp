// The dialog's switches as other windows read them: which stored values count as on, the
// defaults of a missing key, and that a switch written is what another process reads.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "settings/SettingsFlags.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using settings::Flag;

TEST(SettingsFlags, StoredValuesDefaultsAndAnotherProcessAgree) {
    testsupport::ScratchHome home;
    readDirectories(home.path());
    setSettingsReadOnly(false);
    struct Case {
        Flag flag;
        const char* key;
        bool missing;  // the value without a key
        bool withTwo;  // the value of a stored 2
        bool withJunk; // the value of a stored "yes"
    };
    const Case cases[] = {
        {Flag::InsertPicAudioCD, "InsertPicAudioCD", false, false, false},
        {Flag::InsertId3AudioCD, "InsertId3AudioCD", false, false, false},
        {Flag::PlayAfterFileSelect, "PlayAfterFileSelect", false, false, false},
        {Flag::LookForUpdates, "lookforupd", false, false, false},
        {Flag::LoadLastPlaylist, "loadlastplaylist", true, false, true},
        {Flag::CloseToTray, "closetray", false, false, false},
        // The file manager is in use for anything but 0.
        {Flag::UseFileManager, "totcmdexists", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings::flagKey(c.flag), QLatin1String(c.key));
        EXPECT_EQ(settings::readFlag(c.flag), c.missing);
        ASSERT_TRUE(writeIniValue(iniPath, "settings", c.key, "2", nullptr));
        EXPECT_EQ(settings::readFlag(c.flag), c.withTwo);
        ASSERT_TRUE(writeIniValue(iniPath, "settings", c.key, "yes", nullptr));
        EXPECT_EQ(settings::readFlag(c.flag), c.withJunk) << "unreadable: the default";
        for (bool on : {true, false}) {
            QString error;
            ASSERT_TRUE(settings::writeFlag(c.flag, on, &error)) << error.toStdString();
            EXPECT_EQ(settings::readFlag(c.flag), on);
            const auto r = testsupport::run(testsupport::toolPath(), {"settings", "get", c.key});
            EXPECT_EQ(r.out.trimmed(), on ? "1" : "0");
        }
    }
}

TEST(SettingsFlags, OnlyExecutableFilesAreStartable) {
    testsupport::ScratchHome home;
    const QString exe = home.path() + "fm";
    const QString plain = home.path() + "notes.txt";
    ASSERT_TRUE(testsupport::writeFile(exe, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    ASSERT_TRUE(testsupport::writeFile(plain, "x"));
    EXPECT_TRUE(settings::isStartableProgram(exe));
    EXPECT_FALSE(settings::isStartableProgram(plain));
    EXPECT_FALSE(settings::isStartableProgram(home.path())) << "a folder";
    EXPECT_FALSE(settings::isStartableProgram(home.path() + "missing"));
    EXPECT_FALSE(settings::isStartableProgram(QString()));
}

} // namespace
