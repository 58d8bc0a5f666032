#include "base/Directories.h"

#include "base/FileOps.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool folderWritable(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral(".vaskelo-write-probe-XXXXXX"));
    return probe.open();
}

// Trailing "/" and no doubled separators, for comparing folders.
QString normalFolder(const QString& f) {
    QString s = QDir::cleanPath(f);
    return withTrailingSlash(s);
}

} // namespace

QString privateTempPath() {
    const QByteArray base =
        QFile::encodeName(QDir::tempPath()) + "/vaskelo-" + QByteArray::number(::getuid());
    // Ours only when we made it or it already is exactly what we would have made: anyone
    // may create this name first in a shared temporary folder.
    if (::mkdir(base.constData(), 0700) == 0)
        ::chmod(base.constData(), 0700); // the umask may have taken bits we need
    struct stat st;
    if (::lstat(base.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 07777) == 0700)
        return QFile::decodeName(base) + QLatin1Char('/');
    QByteArray fresh = base + "-XXXXXX";
    if (!::mkdtemp(fresh.data()))
        return {};
    return QFile::decodeName(fresh) + QLatin1Char('/');
}

QString set_directories(const QString& key, const QString& subfolder) {
    QString folder;
    const QString music = GetMusicFolder();
    if (!music.isEmpty() && normalFolder(Workdirectory) == normalFolder(music))
        folder = withTrailingSlash(Workdirectory) + QStringLiteral("vaskelo/") + subfolder;
    else
        folder = withTrailingSlash(Workdirectory) + subfolder;
    QDir().mkpath(folder);
    setIniString(SettingsKeys::kDirectories, key, folder);
    return folder;
}

void setupDirectories(const QString& appDir) {
    AppPath = withTrailingSlash(appDir);
    iniPath = AppPath;
    inifile = QStringLiteral("vaskelo.ini");
    // A program folder we cannot write to keeps settings and databases in the user's data folder.
    if (!folderWritable(AppPath)) {
        iniPath = withTrailingSlash(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/vaskelo"));
        QDir().mkpath(iniPath);
    }
    SystemDownloadFolder = GetDownloadsFolder();
    iniSavePath = GetPublicDocumentsFolder() + QStringLiteral("Vaskelo/");
    QDir().mkpath(iniSavePath);

    QString music = GetMusicFolder();
    if (music.isEmpty())
        music = QDir::homePath() + QStringLiteral("/Music");
    Workdirectory = iniString(SettingsKeys::kDirectories, SettingsKeys::kWorkDirectory, music);
    QDir().mkpath(Workdirectory);
    MusicDirectory = iniString(SettingsKeys::kDirectories, SettingsKeys::kMusicPath, Workdirectory);

    ConvertDirectory =
        set_directories(QStringLiteral("convertdirectory"), QStringLiteral("Converted-Audiofiles"));
    PlaylistPfad = set_directories(QStringLiteral("playlistpath"), QStringLiteral("playlists"));
    RecordDirectory = set_directories(QStringLiteral("recorddirectory"), QStringLiteral("Records"));

    ffmpegpath = AppPath + QStringLiteral("ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
    TempPath = privateTempPath();
    ClearedSoundDir = QDir::cleanPath(ConvertDirectory + QStringLiteral("/Normalized Sound Files"));
    QDir().mkpath(ClearedSoundDir);
}

void fillEmptyDirectoryKeys() {
    for (const QString& k :
         {SettingsKeys::kPlaylistPath, SettingsKeys::kConvertDirectory, SettingsKeys::kMusicPath}) {
        if (iniString(SettingsKeys::kDirectories, k, QString()).trimmed().isEmpty())
            setIniString(SettingsKeys::kDirectories, k, Workdirectory);
    }
}

void loadEinstellungen() {
    CopyFileEx(iniSavePath + QStringLiteral("vaskelo.ini"), iniPath + inifile, false);
    CopyFileEx(iniSavePath + QStringLiteral("vaskelo.db"), iniPath + QStringLiteral("vaskelo.db"),
               false);
}

void SaveEinstellungen() {
    CopyFileEx(iniPath + inifile, iniSavePath + QStringLiteral("vaskelo.ini"), false);
    CopyFileEx(iniPath + QStringLiteral("vaskelo.db"), iniSavePath + QStringLiteral("vaskelo.db"),
               false);
}
