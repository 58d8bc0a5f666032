#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool readExact(QIODevice& dev, qint64 n, QByteArray* out) {
    if (n < 0)
        return false;
    if (!dev.isSequential() && dev.size() - dev.pos() < n)
        return false;
    *out = dev.read(n);
    return out->size() == n;
}

bool copyBytes(QIODevice& from, QIODevice& to, qint64 n) {
    constexpr qint64 kBlock = 1 << 20;
    while (n > 0) {
        const QByteArray block = from.read(qMin(n, kBlock));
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
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("%1: file not found").arg(path);
        return false;
    }
    if (!info.isWritable()) {
        if (error)
            *error = QStringLiteral("%1: file is read-only").arg(path);
        return false;
    }
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    if (!writer(out)) {
        out.cancelWriting();
        if (error && error->isEmpty())
            *error = QStringLiteral("%1: could not write the new file").arg(path);
        return false;
    }
    const auto perms = QFile::permissions(path);
    if (!out.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    QFile::setPermissions(path, perms);
    return true;
}

bool writeInPlace(const QString& path, qint64 offset, const QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    if (offset < 0 || offset + bytes.size() > f.size() || !f.seek(offset) ||
        f.write(bytes) != bytes.size() || !f.flush()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    ::fsync(f.handle());
    return true;
}

} // namespace tagio
