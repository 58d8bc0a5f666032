/*
 * Reads and writes the body of a FLAC PICTURE block. The body holds a big-endian picture type,
 * then length-prefixed MIME and description strings, then four big-endian image properties, then
 * the picture length and the picture bytes. parseFields walks these fields once and checks each
 * length against what is left. It is shared by parse, which copies the picture bytes out, and by
 * take, which trims the body in place. build writes the same fields in the same order.
 */
#include "tags/FlacPicture.h"

#include "tags/TagIo.h"

namespace flacpicture {

namespace {

// The fields of a PICTURE body and the offset of its picture bytes; -1 when malformed.
qint64 parseFields(const QByteArray& body, FlacPictureInfo* info) {
    const qint64 n = body.size();
    const char* p = body.constData();
    qint64 at = 0;
    // Reads a big-endian 32-bit value at the cursor; at moves only when four bytes remain.
    auto u32 = [&](uint32_t* v) {
        if (n - at < 4)
            return false;
        *v = tagio::be32(p + at);
        at += 4;
        return true;
    };
    auto bytes = [&](QByteArray* out) {
        uint32_t len = 0;
        // A string length is checked against the bytes left before mid, so a length larger than
        // the body fails instead of reading past it.
        if (!u32(&len) || qint64(len) > n - at)
            return false;
        *out = body.mid(at, len);
        at += len;
        return true;
    };
    FlacPictureInfo r;
    QByteArray mime, desc;
    if (!u32(&r.PictureType) || !bytes(&mime) || !bytes(&desc) || !u32(&r.Width) ||
        !u32(&r.Height) || !u32(&r.ColorDepth) || !u32(&r.NoOfColors) ||
        !u32(&r.SizeOfPictureData) || qint64(r.SizeOfPictureData) > n - at)
        return -1;
    // MIME is decoded as Latin-1 and the description as UTF-8.
    r.MIMEType = QString::fromLatin1(mime);
    r.Description = QString::fromUtf8(desc);
    *info = r;
    return at;
}

} // namespace

bool parse(const QByteArray& body, FlacPictureInfo* info, QByteArray* data) {
    FlacPictureInfo r;
    const qint64 at = parseFields(body, &r);
    if (at < 0)
        return false;
    if (info)
        *info = r;
    if (data)
        *data = body.mid(at, r.SizeOfPictureData);
    return true;
}

bool take(QByteArray body, FlacPictureInfo* info, QByteArray* data) {
    FlacPictureInfo r;
    const qint64 at = parseFields(body, &r);
    if (at < 0)
        return false;
    if (info)
        *info = r;
    // An array nobody else holds is trimmed at both ends without moving its bytes.
    *data = std::move(body);
    // Cut the tail first, then the head: with at 40 and 1000 picture bytes, the array keeps bytes
    // 40 to 1039.
    data->truncate(at + r.SizeOfPictureData);
    data->remove(0, at);
    return true;
}

QByteArray build(const FlacPictureInfo& info, const QByteArray& data) {
    QByteArray b;
    const QByteArray mime = info.MIMEType.toUtf8();
    const QByteArray desc = info.Description.toUtf8();
    // 32 bytes cover the eight 4-byte fields.
    b.reserve(32 + mime.size() + desc.size() + data.size());
    tagio::putBe32(b, info.PictureType);
    tagio::putBe32(b, uint32_t(mime.size()));
    b.append(mime);
    tagio::putBe32(b, uint32_t(desc.size()));
    b.append(desc);
    tagio::putBe32(b, info.Width);
    tagio::putBe32(b, info.Height);
    tagio::putBe32(b, info.ColorDepth);
    tagio::putBe32(b, info.NoOfColors);
    tagio::putBe32(b, uint32_t(data.size()));
    b.append(data);
    return b;
}

} // namespace flacpicture
