// libFuzzer target over the playlist reader: any bytes as a ".vsk" file, read, decoded and
// split into entries; every entry read is written back and must read back unchanged.
#include "ScratchFile.h"
#include "playlist/PlaylistFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList entries(const QStringList& lines) {
    QStringList out;
    for (int k = 3; k < lines.size() - 1; ++k)
        out << playlistfile::entryContent(lines[k], k - 3);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::scratchFile("fuzz.vsk", data, size);
    const QString copy = fuzzing::scratchFolder() + QStringLiteral("/copy.vsk");
    if (path.isEmpty())
        return 0;
    const playlistfile::ReadResult lines = playlistfile::readLines(path);
    const playlistfile::LoadResult load = playlistfile::readPlaylist(path);
    if (load.status != lines.status)
        std::abort();
    playlistfile::loadMessage(lines.status, path, 1);
    if (lines.status != playlistfile::ReadStatus::Ok)
        return 0;
    const QStringList read = entries(lines.lines);
    QStringList kept;
    for (const QString& e : read)
        if (!e.isEmpty())
            kept << e;
    // What the reader takes out of a file, the writer puts back so that it reads the same
    // (a NUL read from the file is the one thing it may refuse).
    if (!playlistfile::Listespeichern(copy, kept)) {
        if (playlistfile::unwritablePath(kept).isEmpty())
            std::abort();
        return 0;
    }
    const playlistfile::ReadResult again = playlistfile::readLines(copy);
    if (again.status != playlistfile::ReadStatus::Ok || entries(again.lines) != kept)
        std::abort();
    return 0;
}
