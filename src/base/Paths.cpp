/*
 * Holds the run's folder names as globals, the fixed list of playable extensions, and two helpers
 * that join folders and names.
 */
#include "base/Paths.h"

QString AppPath;
QString iniPath;
QString inifile = QStringLiteral("vaskelo.ini");
QString iniSavePath;
QString ffmpegpath;
QString prgffmpeg;
QString TempPath;
QString SystemDownloadFolder;
QString Workdirectory;
QString MusicDirectory;
QString ConvertDirectory;
QString PlaylistPfad;
QString RecordDirectory;
QString ClearedSoundDir;

const QStringList& dattyp() {
    // Entry 6 carries no dot on purpose: it matches no file extension.
    static const QStringList types = {".mp3", ".ogg",  ".wav", ".wma", ".aac",  ".m4a", "m4p",
                                      ".ape", ".flac", ".flv", ".dts", ".alac", ".mp4", ".wmv",
                                      ".mid", ".midi", ".rmi", ".kar", ".opus", ".xm",  ".mod",
                                      ".s3m", ".it",   ".mtm", ".mov"};
    // The list is built once on the first call and shared by every caller for the rest of the run.
    return types;
}

QString joinPath(const QString& folder, const QString& name) {
    // An empty folder yields the name alone, so a relative name stays relative; otherwise "a" and
    // "a/" both give "a/b".
    if (folder.isEmpty())
        return name;
    return withTrailingSlash(folder) + name;
}

QString withTrailingSlash(const QString& folder) {
    // An empty folder stays empty instead of becoming "/".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}
