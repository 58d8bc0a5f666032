/*
 * Maps each general-tab flag to its key and reads or writes it as an integer in the settings
 * section. It also stores the file manager program in the directories section, and stores the
 * music folder there and in the run.
 */
#include "settings/SettingsFlags.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"

#include <QFileInfo>

using namespace SettingsKeys;

namespace settings {

QString flagKey(Flag flag) {
    switch (flag) {
    case Flag::InsertPicAudioCD:
        return kInsertPicAudioCd;
    case Flag::InsertId3AudioCD:
        return kInsertId3AudioCd;
    case Flag::PlayAfterFileSelect:
        return kPlayAfterFileSelect;
    case Flag::LookForUpdates:
        return kLookForUpdates;
    case Flag::LoadLastPlaylist:
        return kLoadLastPlaylist;
    case Flag::CloseToTray:
        return kCloseToTray;
    case Flag::UseFileManager:
        // UseFileManager is stored under the key that records whether a file manager exists.
        return kFileManagerExists;
    }
    // Reached only for a value outside the enum, which gets an empty key.
    return {};
}

bool flagDefault(Flag flag) {
    // Only LoadLastPlaylist is on when its key is missing.
    return flag == Flag::LoadLastPlaylist;
}

bool readFlag(Flag flag) {
    // A missing key reads as the default, 1 for LoadLastPlaylist and 0 for the others; a stored 2
    // reads as on only for UseFileManager.
    const int v = iniInt(kSettings, flagKey(flag), flagDefault(flag) ? 1 : 0);
    // The file manager is in use for any value but 0; the others only for 1.
    return flag == Flag::UseFileManager ? v != 0 : v == 1;
}

bool writeFlag(Flag flag, bool on, QString* error) {
    return writeIniValue(iniPath, kSettings, flagKey(flag),
                         on ? QStringLiteral("1") : QStringLiteral("0"), error);
}

QString fileManagerProgram() {
    return iniString(kDirectories, kFileManagerProgram, QString());
}

bool isStartableProgram(const QString& path) {
    const QFileInfo fi(path);
    // An empty path is rejected before the file is examined.
    return !path.isEmpty() && fi.isFile() && fi.isExecutable();
}

bool writeFileManagerProgram(const QString& path, QString* error) {
    return writeIniValue(iniPath, kDirectories, kFileManagerProgram, path, error);
}

bool writeMusicDirectory(const QString& folder, QString* error) {
    // The run's folder is updated even when the write then fails.
    MusicDirectory = folder;
    return writeIniValue(iniPath, kDirectories, kMusicPath, folder, error);
}

} // namespace settings
