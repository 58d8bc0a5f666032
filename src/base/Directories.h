// The working folders of a run: computed at every start, created when missing and
// written back to the settings file; plus the backup and restore of settings and database.
// VASKELO_DATA_DIR, when set, is the folder of the settings file, the databases and their
// backup copies (tests, portable use, several profiles).
// Without it they live in the program folder, unless that folder cannot be written or holds
// the marker file "installed" (a package's program folder): then in $XDG_DATA_HOME/vaskelo/.
#pragma once

#include <QString>
#include <QStringList>

// Program folder, settings file, backup folder, work, music, conversion, playlist and
// recording folders, in the order the start-up needs them. appDir is the program's folder.
// With restoreBackup, the backup copies replace the settings file and the database first.
void setupDirectories(const QString& appDir, bool restoreBackup = false);

// The same folders as setupDirectories, for a run that only reads: nothing is created and
// nothing is written to the settings file.
void readDirectories(const QString& appDir);

// The folder VASKELO_DATA_DIR names, absolute with a trailing "/"; empty when it is not set.
QString dataDirOverride();

// The folder recomputed from the work directory: one level deeper under "vaskelo/" when
// the work directory is the music folder. Created when missing and written under key.
QString set_directories(const QString& key, const QString& subfolder);

// The folder below the work directory: one level deeper under "vaskelo/" when the work
// directory is the music folder. Nothing is created.
QString workSubfolder(const QString& subfolder);

// Deferred start: empty folder keys are set to the work directory and written back.
void fillEmptyDirectoryKeys();

// Copies the settings file and the database to the backup folder or back, each through the
// safe write path, so a copy that fails or is killed leaves the old file. A file that does
// not exist is not copied. False with the messages of the copies that failed.
enum class BackupDirection { ToBackup, FromBackup };
bool copySettingsBackup(BackupDirection direction, QStringList* errors = nullptr);

// Copies the backup files over the program-folder files (start) and back (shut-down).
void loadEinstellungen();
void SaveEinstellungen();

// The private temporary folder of this user, mode 0700, trailing "/": "vaskelo-<uid>" in the
// system's temporary folder when that is a folder of ours with mode 0700 (not a link), else
// a fresh one beside it; empty when none can be made.
QString privateTempPath();
