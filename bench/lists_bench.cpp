// Large lists in one process (bench/lists.sh measures whole processes): loading playlists of
// 10k, 100k and 300k entries through the window's store and model against the C loop that
// stats the same paths (bench_stat_list's loop), and dropping a 50,000-file tree through the
// window's drop code against a readdir walk that does what `find -type f` does.
// usage: bench_lists [ROUNDS]   (scratch files go below TMPDIR)
#include "BenchHarness.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "stat_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct QuietUi : IPlaylistUi {};

// The tree of bench/lists.sh: albums of 1,000 empty files, albums [first, first + count)
// below root; returns their paths in album and track order.
QStringList makeAlbums(const QString& root, int first, int count) {
    QStringList paths;
    paths.reserve(qsizetype(count) * 1000);
    for (int d = first; d < first + count; ++d) {
        const QString folder = root + QStringLiteral("/album %1/").arg(d);
        QDir().mkpath(folder);
        for (int i = 0; i < 1000; ++i) {
            const QString p = folder + QStringLiteral("%1 Title number %2 of album %3.mp3")
                                           .arg(i + 1, 2, 10, QLatin1Char('0'))
                                           .arg(i)
                                           .arg(d);
            const int fd = ::open(QFile::encodeName(p).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
            paths.append(p);
        }
    }
    return paths;
}

// What `find DIR -type f` does for each entry: the path is formed (find prints it), d_type
// decides, and only an entry the file system does not type is looked at with lstat.
long walkLikeFind(int parentFd, const char* name, std::string& path) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    long files = 0;
    const size_t base = path.size();
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        path.resize(base);
        path += '/';
        path += n;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR)
            files += walkLikeFind(fd, n, path);
        else if (type == DT_REG)
            ++files;
    }
    path.resize(base);
    ::closedir(dir);
    return files;
}

long findFiles(const QString& root) {
    std::string path = QFile::encodeName(root).toStdString();
    return walkLikeFind(AT_FDCWD, path.c_str(), path);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // The store remembers the current playlist in the settings file: keep that in the scratch
    // folder, and read-only as the tool has it.
    AppPath = iniPath = root + QLatin1Char('/');
    setSettingsReadOnly(true);
    std::printf("making 300,000 files below %s...\n", qPrintable(root));
    std::fflush(stdout);
    const QString drop = root + QStringLiteral("/drop");
    QStringList all = makeAlbums(drop, 0, 50);
    all += makeAlbums(root + QStringLiteral("/music"), 50, 250);

    QuietUi ui;
    // Each run gets a fresh list, as the tool does; the last one is freed outside the timing.
    std::unique_ptr<PlaylistModel> model;
    std::unique_ptr<PlaylistStore> store;
    std::unique_ptr<PlaylistEditor> editor;
    const auto freshList = [&] {
        editor.reset();
        store.reset();
        model = std::make_unique<PlaylistModel>();
        store = std::make_unique<PlaylistStore>(model.get(), &ui);
        editor = std::make_unique<PlaylistEditor>(model.get(), store.get(), &ui);
    };

    for (const int n : {10000, 100000, 300000}) {
        const QString list = root + QStringLiteral("/list%1.vsk").arg(n);
        playlistfile::Listespeichern(list, all.mid(0, n));
        const QByteArray native = QFile::encodeName(list);
        long existing = 0;
        int rows = 0;
        bench::compare("load a playlist of " + std::to_string(n) + " entries",
                       {{"C stat loop", [&] { existing = stat_listed_files(native.constData()); }},
                        {"playlist load",
                         [&] {
                             store->loadCommand(list);
                             rows = model->count();
                         },
                         freshList}},
                       rounds);
        std::printf("  (%ld files exist, %d rows)\n", existing, rows);
    }

    long found = 0;
    int rows = 0;
    bench::compare("drop a tree of 50,000 files",
                   {{"readdir walk (find -type f)", [&] { found = findFiles(drop); }},
                    {"playlist drop",
                     [&] {
                         editor->dropFiles({drop});
                         rows = model->count();
                     },
                     freshList}},
                   rounds);
    std::printf("  (%ld files found, %d rows)\n", found, rows);

    // The duplicate test on a full list: dropping the same tree again adds nothing.
    bench::compare("drop the same 50,000 files onto a list holding them",
                   {{"readdir walk (find -type f)", [&] { found = findFiles(drop); }},
                    {"playlist drop again",
                     [&] {
                         editor->dropFiles({drop});
                         rows = model->count();
                     },
                     [&] {
                         freshList();
                         editor->dropFiles({drop});
                     }}},
                   rounds);
    std::printf("  (%d rows)\n", rows);
    return 0;
}
