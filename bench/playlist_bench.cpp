// Large playlists in one process (bench/lists.sh measures whole processes): loading a
// 100,000-entry playlist against merely checking that its files exist, and dropping a
// 50,000-file folder tree against `find` listing it. Prints the ratios.
#include "base/Paths.h"
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct QuietUi : IPlaylistUi {};

double bestOf(int runs, const std::function<void()>& f, const std::function<void()>& setup = {}) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// folders x files empty ".mp3" files below root; returns their paths.
QStringList makeTree(const QString& root, int folders, int files) {
    QStringList paths;
    paths.reserve(folders * files);
    for (int d = 0; d < folders; ++d) {
        const QString folder = root + QStringLiteral("/disc %1/cd/").arg(d);
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i) {
            const QString p = folder + QStringLiteral("%1 Title number %2.mp3").arg(i).arg(d);
            const int fd = ::open(QFile::encodeName(p).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
            paths.append(p);
        }
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // The store remembers the current playlist in the settings file: keep that in the scratch
    // folder, not in the folder the benchmark was started from.
    AppPath = iniPath = root + QLatin1Char('/');
    std::printf("making 100,000 files...\n");
    std::fflush(stdout);
    QStringList all = makeTree(root + QStringLiteral("/a"), 50, 1000);
    all += makeTree(root + QStringLiteral("/b"), 50, 1000);

    // Loading a playlist against checking that its files exist.
    const QString list = root + QStringLiteral("/big.vsk");
    playlistfile::Listespeichern(list, all);
    int existing = 0;
    QuietUi ui;
    PlaylistModel model;
    PlaylistStore store(&model, &ui);
    double statMs = 1e30, loadMs = 1e30;
    for (int i = 0; i < 5; ++i) {
        statMs = std::min(statMs, bestOf(1, [&] {
                              existing = 0;
                              struct stat st;
                              for (const QString& p : all)
                                  existing += ::stat(QFile::encodeName(p).constData(), &st) == 0;
                          }));
        loadMs = std::min(loadMs, bestOf(
                                      1, [&] { store.loadCommand(list); }, [&] { model.clear(); }));
    }
    std::printf("load 100,000-entry playlist: %.1f ms (%d rows); stat of the files: %.1f ms "
                "(%d exist); ratio %.2f (goal <= 2)\n",
                loadMs, model.count(), statMs, existing, loadMs / statMs);

    // Dropping a 50,000-file tree against `find` listing it.
    const QString tree = root + QStringLiteral("/a");
    qint64 findBytes = 0;
    PlaylistEditor editor(&model, &store, &ui);
    // Alternating runs, so both sides see the same load of a shared machine.
    double findMs = 1e30, dropMs = 1e30;
    for (int i = 0; i < 9; ++i) {
        findMs = std::min(findMs, bestOf(1, [&] {
                              QProcess find;
                              find.start(QStringLiteral("find"), {tree});
                              find.waitForFinished(-1);
                              findBytes = find.readAllStandardOutput().size();
                          }));
        dropMs =
            std::min(dropMs, bestOf(
                                 1, [&] { editor.dropFiles({tree}); }, [&] { model.clear(); }));
    }
    std::printf("drop 50,000-file tree: %.1f ms (%d rows); find: %.1f ms (%lld bytes); "
                "ratio %.2f (goal <= 1.5)\n",
                dropMs, model.count(), findMs, static_cast<long long>(findBytes), dropMs / findMs);
    // Duplicate test stays cheap: dropping the same tree again adds nothing.
    const double againMs = bestOf(1, [&] { editor.dropFiles({tree}); });
    std::printf("drop the same tree again (all duplicates): %.1f ms, rows %d\n", againMs,
                model.count());
    return 0;
}
