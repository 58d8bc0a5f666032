#include "base/Directories.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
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

QString workSubfolder(const QString& subfolder) {
    const QString music = GetMusicFolder();
    if (!music.isEmpty() && normalFolder(Workdirectory) == normalFolder(music))
        return withTrailingSlash(Workdirectory) + QStringLiteral("vaskelo/") + subfolder;
    return withTrailingSlash(Workdirectory) + subfolder;
}

namespace {

// Computes every folder of a run. The program creates them and writes the folder keys back;
// a reader (the command-line tool) only computes them and leaves the disk as it is.
void computeDirectories(const QString& appDir, bool prepare, bool restoreBackup) {
    AppPath = withTrailingSlash(appDir);
    inifile = QStringLiteral("vaskelo.ini");
    const QString dataDir = dataDirOverride();
    if (!dataDir.isEmpty()) {
        // Each data folder is a profile of its own, backup copies included.
        iniPath = dataDir;
        iniSavePath = dataDir + QStringLiteral("backup/");
    } else {
        iniPath = AppPath;
        // A program folder we cannot write to, or an installed one (even when root could
        // write there), keeps settings and databases in the user's data folder.
        if (!folderWritable(AppPath) || QFileInfo::exists(AppPath + QStringLiteral("installed")))
            iniPath = withTrailingSlash(
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/vaskelo"));
        iniSavePath = GetPublicDocumentsFolder() + QStringLiteral("Vaskelo/");
    }
    if (prepare) {
        QDir().mkpath(iniPath);
        QDir().mkpath(iniSavePath);
    }
    // Before the settings are read and before anything opens the database.
    if (restoreBackup)
        loadEinstellungen();
    SystemDownloadFolder = GetDownloadsFolder();

    QString music = GetMusicFolder();
    if (music.isEmpty())
        music = QDir::homePath() + QStringLiteral("/Music");
    Workdirectory = iniString(SettingsKeys::kDirectories, SettingsKeys::kWorkDirectory, music);
    if (prepare)
        QDir().mkpath(Workdirectory);
    MusicDirectory = iniString(SettingsKeys::kDirectories, SettingsKeys::kMusicPath, Workdirectory);

    const auto folder = [prepare](const QString& key, const QString& subfolder) {
        return prepare ? set_directories(key, subfolder) : workSubfolder(subfolder);
    };
    ConvertDirectory =
        folder(SettingsKeys::kConvertDirectory, QStringLiteral("Converted-Audiofiles"));
    PlaylistPfad = folder(SettingsKeys::kPlaylistPath, QStringLiteral("playlists"));
    RecordDirectory = folder(SettingsKeys::kRecordDirectory, QStringLiteral("Records"));

    ffmpegpath = AppPath + QStringLiteral("ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
    ClearedSoundDir = QDir::cleanPath(ConvertDirectory + QStringLiteral("/Normalized Sound Files"));
    if (prepare) {
        TempPath = privateTempPath();
        QDir().mkpath(ClearedSoundDir);
    }
}

} // namespace

QString dataDirOverride() {
    const QString dir = qEnvironmentVariable("VASKELO_DATA_DIR");
    if (dir.trimmed().isEmpty())
        return {};
    return withTrailingSlash(QDir::cleanPath(QDir(dir).absolutePath()));
}

QString set_directories(const QString& key, const QString& subfolder) {
    const QString folder = workSubfolder(subfolder);
    QDir().mkpath(folder);
    setIniString(SettingsKeys::kDirectories, key, folder);
    return folder;
}

void setupDirectories(const QString& appDir, bool restoreBackup) {
    computeDirectories(appDir, true, restoreBackup);
}

void readDirectories(const QString& appDir) {
    computeDirectories(appDir, false, false);
}

void fillEmptyDirectoryKeys() {
    for (const QString& k :
         {SettingsKeys::kPlaylistPath, SettingsKeys::kConvertDirectory, SettingsKeys::kMusicPath}) {
        if (iniString(SettingsKeys::kDirectories, k, QString()).trimmed().isEmpty())
            setIniString(SettingsKeys::kDirectories, k, Workdirectory);
    }
}

bool copySettingsBackup(BackupDirection direction, QStringList* errors) {
    const QString db = QStringLiteral("vaskelo.db");
    const QList<QPair<QString, QString>> copies = {
        {iniPath + inifile, iniSavePath + QStringLiteral("vaskelo.ini")},
        {iniPath + db, iniSavePath + db}};
    if (direction == BackupDirection::ToBackup)
        QDir().mkpath(iniSavePath);
    bool ok = true;
    for (const auto& [live, backup] : copies) {
        const QString& from = direction == BackupDirection::ToBackup ? live : backup;
        const QString& to = direction == BackupDirection::ToBackup ? backup : live;
        // Nothing to copy yet is no failure: the first run has no backup, a run that never
        // played has no database.
        if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
            continue;
        QString error;
        // A FIFO or device under a backup name would block the copy or swallow it; the safe
        // write path writes such targets directly, so they are refused here.
        if (QFileInfo::exists(to) && !regularfile::isRegular(to)) {
            ok = false;
            if (errors)
                errors->append(fileWriteError(to, EINVAL));
            continue;
        }
        if (!safeCopyFile(from, to, &error)) {
            ok = false;
            if (errors)
                errors->append(error);
        }
    }
    return ok;
}

void loadEinstellungen() {
    copySettingsBackup(BackupDirection::FromBackup);
}

void SaveEinstellungen() {
    copySettingsBackup(BackupDirection::ToBackup);
}
