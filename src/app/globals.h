// Shared folder strings and the flat utility routines every subsystem calls:
// version arithmetic, name cleaning, file listing, copying, deleting and waiting.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Set once at start-up by the directory set-up, read everywhere.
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

inline const QString section1 = QStringLiteral("settings");
inline const QString secPath = QStringLiteral("directories");

// The 25 playable extensions in their fixed order, compared without regard to case.
const QStringList& dattyp();

// ---- version arithmetic ----
int64_t PartOrZero(const QStringList& parts, int index);
int64_t VersionToInt64(const QString& v);
bool isNewerVersion(const QString& newVersion, const QString& akVersion);
QString GetCurrentVersion(bool versionWord, bool eins, bool zwei, bool drei, bool vier);

// ---- name cleaning ----
QString replaceSonderzeichenToGerman(const QString& text);
QString dirstring(const QString& fl);
QString CD_info(const QString& s, const QString& such);
void NoHTML(QString& s);
QString f_withoutLeedingNumber(const QString& fileName);

// ---- numbers and files ----
bool isZahl(const QString& st);
int GetFiles(const QString& path);
void FindFiles(const QString& aPath, const QString& aFindMask, bool aWithSub, QStringList* aResult);
bool DeleteFiles(const QString& aFile);
bool CopyFileEx(const QString& aSource, const QString& aDest, bool aRenameCheck);
QString qs(const QString& s);

// ---- waiting ----
// Waits while the event loop keeps running, so windows repaint and Stop still works.
void pause(int msecs);

// Joins a folder and a name with exactly one separator between them.
QString joinPath(const QString& folder, const QString& name);
// The folder with a trailing "/".
QString withTrailingSlash(const QString& folder);
