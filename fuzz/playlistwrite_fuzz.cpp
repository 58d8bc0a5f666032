// libFuzzer target over the playlist writer with arbitrary paths: a list the writer accepts
// must read back entry for entry; a list it refuses must leave no file.
#include "ScratchFile.h"
#include "playlist/PlaylistFile.h"

#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Paths separated by 0xFF bytes; the first byte picks UTF-8 or raw UTF-16 (which may hold
// broken surrogates) for all of them.
QStringList pathsFrom(const uint8_t* data, size_t size) {
    QStringList out;
    if (size == 0)
        return out;
    const bool utf16 = data[0] & 1;
    size_t start = 1;
    for (size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 0xFF)
            continue;
        const char* p = reinterpret_cast<const char*>(data + start);
        const size_t n = i - start;
        if (utf16) {
            std::u16string units(n / 2, u'\0');
            std::memcpy(units.data(), p, units.size() * 2);
            out << QString::fromStdU16String(units);
        } else {
            out << QString::fromUtf8(p, qsizetype(n));
        }
        start = i + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::scratchFolder() + QStringLiteral("/out.vsk");
    QFile::remove(path);
    const QStringList paths = pathsFrom(data, size);
    const bool representable = playlistfile::unwritablePath(paths).isEmpty();
    QString error;
    const bool written = playlistfile::Listespeichern(path, paths, &error);
    if (written != representable || (!written && (error.isEmpty() || QFile::exists(path))))
        std::abort();
    if (!written)
        return 0;
    const playlistfile::ReadResult r = playlistfile::readLines(path);
    if (r.status != playlistfile::ReadStatus::Ok || r.lines.size() != paths.size() + 4)
        std::abort();
    for (int k = 0; k < paths.size(); ++k)
        if (playlistfile::entryContent(r.lines[k + 3], k) != paths[k])
            std::abort();
    return 0;
}
