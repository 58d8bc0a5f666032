/*
 * Holds the low-level pieces the tag formats share. These are fixed-width integers appended in
 * either byte order, reads that refuse to allocate past a device's end, positional reads through
 * pread on read-only regular files, and whole-file replacement in which a writer fills a new copy
 * that safeReplaceFile puts in place.
 */
#include "tags/TagIo.h"

#include "base/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tagio {

void putBe32(QByteArray& b, uint32_t v) {
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void putBe24(QByteArray& b, uint32_t v) {
    b.append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void putBe16(QByteArray& b, uint16_t v) {
    b.append(char(v >> 8)).append(char(v));
}
void putLe32(QByteArray& b, uint32_t v) {
    b.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
}
void putLe16(QByteArray& b, uint16_t v) {
    b.append(char(v)).append(char(v >> 8));
}
void putLe64(QByteArray& b, uint64_t v) {
    putLe32(b, uint32_t(v));
    putLe32(b, uint32_t(v >> 32));
}

// On a seekable device the remaining byte count is checked before read allocates, so a huge n from
// a damaged size field fails instead. Sequential devices rely on the final length check.
bool readExact(QIODevice& dev, qint64 n, QByteArray* out) {
    if (n < 0)
        return false;
    if (!dev.isSequential() && dev.size() - dev.pos() < n)
        return false;
    *out = dev.read(n);
    return out->size() == n;
}

PositionalReader::PositionalReader(QIODevice& dev) : dev_(dev) {
    auto* file = qobject_cast<QFileDevice*>(&dev);
    // The descriptor path is taken only for an open, read-only, non-sequential file whose
    // descriptor is a regular file. Anything else seeks and reads through the device.
    struct stat st {};
    if (file && file->isOpen() && !file->isWritable() && !file->isSequential() &&
        file->handle() >= 0 && ::fstat(file->handle(), &st) == 0 && S_ISREG(st.st_mode)) {
        fd_ = file->handle();
        size_ = qint64(st.st_size);
    } else {
        size_ = dev.size();
    }
}

qint64 PositionalReader::readSomeAt(qint64 pos, char* data, qint64 n) {
    if (pos < 0 || n < 0)
        return -1;
    if (fd_ < 0)
        return dev_.seek(pos) ? dev_.read(data, n) : -1;
    qint64 done = 0;
    while (done < n) {
        // pread may return fewer bytes than asked, so the loop resumes where it stopped. An
        // interrupted call is retried, and end of file stops with the count so far.
        const ssize_t got = ::pread(fd_, data + done, size_t(n - done), off_t(pos + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool PositionalReader::readAt(qint64 pos, qint64 n, QByteArray* out) {
    if (n < 0 || pos < 0)
        return false;
    if (fd_ < 0)
        return dev_.seek(pos) && readExact(dev_, n, out);
    // The size asked at the start bounds the allocation, whatever a size field claims.
    if (size_ - pos < n)
        return false;
    out->resize(qsizetype(n));
    if (readSomeAt(pos, out->data(), n) != n) {
        out->clear();
        return false;
    }
    return true;
}

bool copyBytes(QIODevice& from, QIODevice& to, qint64 n) {
    constexpr qint64 kBlock = 1 << 20;
    while (n > 0) {
        const QByteArray block = from.read(qMin(n, kBlock));
        // An empty block means the source ended early; without this check n would never shrink and
        // the loop would not end.
        if (block.isEmpty())
            return false;
        if (to.write(block) != block.size())
            return false;
        n -= block.size();
    }
    return true;
}

bool replaceFile(const QString& path, const std::function<bool(QIODevice& out)>& writer,
                 QString* error) {
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = fileWriteError(path, ENOENT);
        return false;
    }
    return safeReplaceFile(path, writer, error);
}

bool replaceRange(const QString& path, qint64 offset, const QByteArray& bytes, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = unreadableSourceError(path);
        return false;
    }
    const qint64 size = in.size();
    const qint64 rest = offset + bytes.size();
    // No message is set here. Example: size 1000, offset 100 and 50 bytes copy 100 bytes, then the
    // new 50, then the 850 bytes from offset 150, so the size stays 1000.
    if (offset < 0 || rest > size)
        return false;
    // Overwriting the range where it lies could be torn by a kill, leaving old and new bytes
    // mixed in a file every reader still accepts; a whole new copy is renamed over it instead.
    return replaceFile(
        path,
        [&](QIODevice& out) {
            return in.seek(0) && copyBytes(in, out, offset) && out.write(bytes) == bytes.size() &&
                   in.seek(rest) && copyBytes(in, out, size - rest);
        },
        error);
}

} // namespace tagio
