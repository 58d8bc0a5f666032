// The switches of the settings dialog's general tab. Each is its key in the settings file,
// read where it is needed and written the moment its box changes, so every window sees the
// same value without a copy to keep in step.
#pragma once

#include <QString>

namespace settings {

enum class Flag {
    InsertPicAudioCD,    // ripping asks for a cover
    InsertId3AudioCD,    // ripping asks for tags
    PlayAfterFileSelect, // a chosen file plays at once
    LookForUpdates,      // the update check at start
    LoadLastPlaylist,    // the last playlist comes back at start
    CloseToTray,         // closing the window keeps the program in the tray
    UseFileManager,      // folders open in the external file manager
};

// The key and section of a flag, and its value when the key is missing.
QString flagKey(Flag flag);
bool flagDefault(Flag flag);

// True when the key holds 1.
bool readFlag(Flag flag);
// Writes 1 or 0; false with the cause when the settings file refused it.
bool writeFlag(Flag flag, bool on, QString* error = nullptr);

// The external file manager's program as stored, and whether a file is one we can start:
// an executable regular file.
QString fileManagerProgram();
bool isStartableProgram(const QString& path);
bool writeFileManagerProgram(const QString& path, QString* error = nullptr);

// The music search folder: the run's folder and the key "path".
bool writeMusicDirectory(const QString& folder, QString* error = nullptr);

} // namespace settings
