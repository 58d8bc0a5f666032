#include "playlist/FolderScan.h"

#include "base/FileOps.h"
#include "base/Paths.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct Walker {
    QList<ScanEntry>* out;
    const std::function<void()>* tick;
    int sinceTick = 0;

    void walk(const QString& folder) {
        const QByteArray native = QFile::encodeName(folder);
        DIR* dir = ::opendir(native.constData());
        if (!dir)
            return;
        QStringList subfolders;
        const qsizetype first = out->size();
        while (dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool isDir = e->d_type == DT_DIR;
            bool recurse = isDir;
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st;
                const QByteArray full = native + n;
                if (::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    isDir = true;
                    struct stat lst;
                    recurse = ::lstat(full.constData(), &lst) == 0 && !S_ISLNK(lst.st_mode);
                }
            }
            const QString name = QFile::decodeName(n);
            if (isDir) {
                if (recurse)
                    subfolders.append(name);
                else
                    out->append({folder, name, true});
            } else {
                out->append({folder, name, false});
            }
            if (++sinceTick >= 512 && *tick) {
                sinceTick = 0;
                (*tick)();
            }
        }
        ::closedir(dir);
        // The file system's order is arbitrary; albums play in track order when "2" comes
        // before "10".
        std::sort(out->begin() + first, out->end(), [](const ScanEntry& x, const ScanEntry& y) {
            return naturalLess(x.name, y.name);
        });
        std::sort(subfolders.begin(), subfolders.end(), naturalLess);
        for (const QString& s : subfolders) {
            out->append({folder, s, true});
            walk(folder + s + QLatin1Char('/'));
        }
    }
};

} // namespace

QList<ScanEntry> scanTree(const QString& folder, const std::function<void()>& tick) {
    QList<ScanEntry> out;
    Walker w{&out, &tick};
    w.walk(withTrailingSlash(folder));
    return out;
}

bool isPlayable(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(name).mid(dot);
    for (const QString& t : dattyp())
        if (t.size() == ext.size() && ext.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
