// Scratch files of a fuzz process, for targets that write what they read and read it back.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzing {

// This process's folder for scratch files, removed when it ends. It lies in memory where the
// system has a shared-memory folder, so that a round trip costs no disk.
inline QString scratchFolder() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable())
            return std::make_unique<QTemporaryDir>(shm.filePath() +
                                                   QStringLiteral("/vaskelo-fuzz-XXXXXX"));
        return std::make_unique<QTemporaryDir>();
    }();
    if (!dir->isValid()) {
        std::fputs("no scratch folder can be made\n", stderr);
        std::exit(1);
    }
    return dir->path();
}

// Writes the bytes as the whole scratch file named `name` and returns its path (empty when
// it cannot be written).
inline QString scratchFile(const char* name, const uint8_t* data, size_t size) {
    const QString path = scratchFolder() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return {};
    return path;
}

// Loads the bytes as a file with a tag class, saves what was read, and aborts unless the
// saved file loads again with the same key(tag).
template <typename Tag, typename Key>
void saveAndReadBack(const char* name, const uint8_t* data, size_t size, Key key) {
    const QString path = scratchFile(name, data, size);
    Tag first;
    if (path.isEmpty() || first.LoadFromFile(path) != Tag::kOk ||
        first.SaveToFile(path) != Tag::kOk)
        return;
    Tag again;
    if (again.LoadFromFile(path) != Tag::kOk || key(again) != key(first))
        std::abort();
}

} // namespace fuzzing
