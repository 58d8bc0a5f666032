/*
 * Derives the three subfolders of a chosen work directory, creates them and stores them.
 * workFoldersFor briefly swaps the run's Workdirectory so that workSubfolder names folders under
 * the chosen one. makeFolderPath creates a path one part at a time and checks each part.
 * applyWorkDirectory checks the name, creates all three folders, then sets the run's folder
 * globals and writes four keys.
 */
#include "settings/WorkDirectory.h"

#include "base/Directories.h"
#include "base/FileErrors.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

WorkFolders workFoldersFor(const QString& chosen) {
    WorkFolders f;
    // A relative choice is resolved against the current directory; cleanPath drops a trailing "/"
    // and folds "." and "..".
    f.work = QDir::cleanPath(QDir(chosen).absolutePath());
    // The rule of the start-up reads the run's work directory.
    const QString saved = Workdirectory;
    Workdirectory = f.work;
    f.convert = workSubfolder(QStringLiteral("Converted-Audiofiles"));
    f.playlists = workSubfolder(QStringLiteral("playlists"));
    f.records = workSubfolder(QStringLiteral("Records"));
    // Restoring the saved value leaves the run's folder unchanged; only applyWorkDirectory
    // switches it.
    Workdirectory = saved;
    return f;
}

bool makeFolderPath(const QString& path, int* errnum) {
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'));
    // An absolute path keeps its leading "/", and a relative one is built from the current
    // directory.
    QString sofar = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        // The empty part in front of a leading "/" is skipped.
        if (part.isEmpty())
            continue;
        sofar += part;
        const QByteArray native = QFile::encodeName(sofar);
        // EEXIST is accepted so existing folders pass. For "/a/b" this calls mkdir on "/a" and
        // then on "/a/b", and each result is then checked with stat.
        if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
            *errnum = errno;
            return false;
        }
        struct stat st;
        if (::stat(native.constData(), &st) != 0) {
            *errnum = errno;
            return false;
        }
        // A file already in place under a folder's name fails with ENOTDIR.
        if (!S_ISDIR(st.st_mode)) {
            *errnum = ENOTDIR;
            return false;
        }
        sofar += QLatin1Char('/');
    }
    // A folder we cannot write to would only fail later, at the first recording.
    if (::access(QFile::encodeName(clean).constData(), W_OK | X_OK) != 0) {
        *errnum = errno;
        return false;
    }
    return true;
}

bool applyWorkDirectory(const QString& chosen, QString* error) {
    if (chosen.trimmed().isEmpty()) {
        // An empty or blank choice is reported with the cause for ENOENT.
        if (error)
            *error = tx(Tx::FolderNotCreated).arg(chosen, fileErrorCause(ENOENT));
        return false;
    }
    // A name the settings file cannot hold would leave folders made for nothing.
    if (chosen.contains(QLatin1Char('\n')) || chosen.contains(QLatin1Char('\r'))) {
        if (error)
            *error = tx(Tx::FolderNotCreated).arg(chosen, tx(Tx::LineBreakInValue));
        return false;
    }
    const WorkFolders f = workFoldersFor(chosen);
    // The folders are made in order; when one fails, the folders made before it stay on disk.
    for (const QString& folder : {f.convert, f.playlists, f.records}) {
        int e = 0;
        if (!makeFolderPath(folder, &e)) {
            if (error)
                *error = tx(Tx::FolderNotCreated).arg(folder, fileErrorCause(e));
            return false;
        }
    }
    // The run's folders change only after all three folders exist.
    Workdirectory = f.work;
    ConvertDirectory = f.convert;
    PlaylistPfad = f.playlists;
    RecordDirectory = f.records;
    // The normalized-sound folder follows the new conversion folder but is not written to the
    // settings file.
    ClearedSoundDir = QDir::cleanPath(ConvertDirectory + QStringLiteral("/Normalized Sound Files"));
    using namespace SettingsKeys;
    const QPair<QString, QString> writes[] = {{kWorkDirectory, f.work},
                                              {kConvertDirectory, f.convert},
                                              {kPlaylistPath, f.playlists},
                                              {kRecordDirectory, f.records}};
    // A failed key write stops here, after the run's folders have already changed and any earlier
    // keys were stored.
    for (const auto& [key, value] : writes)
        if (!writeIniValue(iniPath, kDirectories, key, value, error))
            return false;
    return true;
}

} // namespace settings
