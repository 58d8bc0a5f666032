// libFuzzer target over the playlist reader: any bytes as a ".vsk" file, read, decoded and
// split into entries; then written back and read again.
#include "playlist/PlaylistFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fuzz.vsk");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const playlistfile::ReadResult lines = playlistfile::readLines(path);
    for (int k = 0; k < lines.lines.size(); ++k)
        playlistfile::entryContent(lines.lines[k], k);
    playlistfile::readPlaylist(path);
    playlistfile::loadMessage(lines.status, path, 1);
    // What the reader takes must survive the writer.
    if (lines.status == playlistfile::ReadStatus::Ok && lines.lines.size() > 4) {
        QStringList entries;
        for (int k = 3; k < lines.lines.size() - 1; ++k)
            entries << playlistfile::entryContent(lines.lines[k], k - 3);
        playlistfile::Listespeichern(path, entries);
        playlistfile::readLines(path);
    }
    return 0;
}
