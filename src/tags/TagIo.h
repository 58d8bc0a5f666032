// Byte-level helpers shared by the tag formats: integers in both byte orders, bounded
// reads, and the safe replacement of a whole file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QIODevice;

namespace tagio {

inline uint32_t be32(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
}
inline uint32_t be24(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 16) | (uint32_t(u[1]) << 8) | u[2];
}
inline uint16_t be16(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t((u[0] << 8) | u[1]);
}
inline uint32_t le32(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[3]) << 24) | (uint32_t(u[2]) << 16) | (uint32_t(u[1]) << 8) | u[0];
}
inline uint16_t le16(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t((u[1] << 8) | u[0]);
}
inline uint64_t le64(const char* p) {
    return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32);
}

void putBe32(QByteArray& b, uint32_t v);
void putBe24(QByteArray& b, uint32_t v);
void putBe16(QByteArray& b, uint16_t v);
void putLe32(QByteArray& b, uint32_t v);
void putLe16(QByteArray& b, uint16_t v);
void putLe64(QByteArray& b, uint64_t v);

// Reads exactly n bytes at the device's position; false (and nothing allocated beyond what
// the device really holds) when fewer are there. Guards against hostile size fields.
bool readExact(QIODevice& dev, qint64 n, QByteArray* out);

// Reads at given offsets of a device without moving through its buffer. On a file opened
// read-only the reads go straight to the descriptor (pread, no seek, no buffer copy) and the
// size is asked once; on anything else (a QBuffer, a writable or sequential device) they
// are a seek and a read on the device, as before. The device's own position is left alone
// on the file path: callers seek it themselves when they go on reading through it.
class PositionalReader {
public:
    explicit PositionalReader(QIODevice& dev);
    // The size when the reader was made (QIODevice::size() for anything but a file).
    qint64 size() const { return size_; }
    // Exactly n bytes at pos; false (nothing allocated beyond the end) when fewer are there.
    bool readAt(qint64 pos, qint64 n, QByteArray* out);
    // Up to n bytes at pos into data; the count read, or -1 on failure.
    qint64 readSomeAt(qint64 pos, char* data, qint64 n);

private:
    QIODevice& dev_;
    int fd_ = -1;
    qint64 size_ = -1;
};

// Replaces an existing file with new content through the one safe write path: the writer
// fills a new file beside the old one, which is synced and renamed over the original only
// when everything was written. The original's permissions and owner are kept.
// The writer returns false to abandon the change; the original then stays untouched.
bool replaceFile(const QString& path, const std::function<bool(QIODevice& out)>& writer,
                 QString* error);

// Copies n bytes from one device to another in blocks.
bool copyBytes(QIODevice& from, QIODevice& to, qint64 n);

// Replaces bytes at an offset of an existing file (the tag region only), keeping its size.
// The file is still replaced whole, so a kill never leaves it half old, half new.
bool replaceRange(const QString& path, qint64 offset, const QByteArray& bytes, QString* error);

} // namespace tagio
