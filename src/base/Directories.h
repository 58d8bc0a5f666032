// The working folders of a run: computed at every start, created when missing and
// written back to the settings file; plus the backup and restore of settings and database.
#pragma once

#include <QString>

// Program folder, settings file, backup folder, work, music, conversion, playlist and
// recording folders, in the order the start-up needs them. appDir is the program's folder.
void setupDirectories(const QString& appDir);

// The folder recomputed from the work directory: one level deeper under "vaskelo/" when
// the work directory is the music folder. Created when missing and written under key.
QString set_directories(const QString& key, const QString& subfolder);

// Deferred start: empty folder keys are set to the work directory and written back.
void fillEmptyDirectoryKeys();

// Copies the backup files over the program-folder files (start) and back (shut-down).
void loadEinstellungen();
void SaveEinstellungen();

// The private temporary folder of this user, mode 0700, trailing "/": "vaskelo-<uid>" in the
// system's temporary folder when that is a folder of ours with mode 0700 (not a link), else
// a fresh one beside it; empty when none can be made.
QString privateTempPath();
