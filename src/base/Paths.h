// The folders of a run, set once at start-up by the directory set-up and read everywhere,
// the playable file types, and joining folder and file names.
#pragma once

#include <QString>
#include <QStringList>

extern QString AppPath; // program folder, trailing "/"
extern QString iniPath; // folder of the settings file
extern QString inifile; // settings file name
extern QString iniSavePath;
extern QString ffmpegpath;
extern QString prgffmpeg;
extern QString TempPath;
extern QString SystemDownloadFolder;
extern QString Workdirectory;
extern QString MusicDirectory;
extern QString ConvertDirectory;
extern QString PlaylistPfad;
extern QString RecordDirectory;
extern QString ClearedSoundDir;

// The 25 playable extensions in their fixed order, compared without regard to case.
const QStringList& dattyp();

// Joins a folder and a name with exactly one separator between them.
QString joinPath(const QString& folder, const QString& name);
// The folder with a trailing "/".
QString withTrailingSlash(const QString& folder);
