#include "tags/AsfTags.h"

#include "base/RegularFile.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <cmath>
#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr qint64 kMaxHeader = 256LL << 20; // no real header comes near this

QByteArray guid(const char* text) {
    return QUuid(QString::fromLatin1(text)).toRfc4122();
}
// ASF stores the first three GUID fields little-endian.
QByteArray asfGuid(const char* text) {
    QByteArray g = guid(text);
    std::swap(g[0], g[3]);
    std::swap(g[1], g[2]);
    std::swap(g[4], g[5]);
    std::swap(g[6], g[7]);
    return g;
}

const QByteArray& kHeader() {
    static const QByteArray g = asfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const QByteArray& kFileProps() {
    static const QByteArray g = asfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
    return g;
}
const QByteArray& kContentDesc() {
    static const QByteArray g = asfGuid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const QByteArray& kExtContent() {
    static const QByteArray g = asfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
    return g;
}
const QByteArray& kHeaderExt() {
    static const QByteArray g = asfGuid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
    return g;
}
const QByteArray& kHeaderExtReserved() {
    static const QByteArray g = asfGuid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
    return g;
}
const QByteArray& kMetadata() {
    static const QByteArray g = asfGuid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
    return g;
}
const QByteArray& kMetadataLib() {
    static const QByteArray g = asfGuid("44231C94-9498-49D1-A141-1D134E457054");
    return g;
}
const QByteArray& kCodecList() {
    static const QByteArray g = asfGuid("86D15240-311D-11D0-A3A4-00A0C90348F6");
    return g;
}
const QByteArray& kBitrateProps() {
    static const QByteArray g = asfGuid("7BF875CE-468D-11D1-8D82-006097C9A2B2");
    return g;
}

const char* const kContentNames[] = {"Title", "Author", "Copyright", "Description", "Rating"};
const QString kPicture = QStringLiteral("WM/Picture");

struct Object {
    QByteArray guid;
    QByteArray bytes; // the whole object, header included
};

// An object inside a header held in memory, without a copy: the reader only looks at it.
struct ObjectView {
    QByteArrayView guid;
    QByteArrayView bytes; // the whole object, header included
};

// Splits a run of ASF objects; false when a size field does not fit (the objects before
// it are given all the same).
bool splitObjectViews(QByteArrayView data, qint64 from, QList<ObjectView>* out) {
    qint64 at = from;
    while (data.size() - at >= 24) {
        const uint64_t size = tagio::le64(data.data() + at + 16);
        if (size < 24 || size > uint64_t(data.size() - at))
            return false;
        out->append({data.sliced(at, 16), data.sliced(at, qsizetype(size))});
        at += qsizetype(size);
    }
    return at == data.size();
}

// The same as copies, for the writer, which rebuilds the objects.
bool splitObjects(const QByteArray& data, qint64 from, QList<Object>* out) {
    QList<ObjectView> views;
    const bool whole = splitObjectViews(data, from, &views);
    for (const ObjectView& v : views)
        out->append({v.guid.toByteArray(), v.bytes.toByteArray()});
    return whole;
}

bool isGuid(QByteArrayView guid, const QByteArray& wanted) {
    return guid.size() == wanted.size() && memcmp(guid.data(), wanted.constData(), 16) == 0;
}

// The objects inside a header extension up to the first whose size does not fit: what lies
// beyond cannot be read, and a save leaves it out.
QList<ObjectView> headerExtObjects(QByteArrayView obj) {
    QList<ObjectView> inner;
    if (obj.size() >= 46)
        splitObjectViews(obj.sliced(46), 0, &inner);
    return inner;
}

QByteArray objectBytes(const QByteArray& g, const QByteArray& body) {
    QByteArray b = g;
    tagio::putLe64(b, uint64_t(24 + body.size()));
    return b + body;
}

QString utf16(const char* p, qint64 bytes) {
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(p), bytes / 2);
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

QString textUpToZero(const char* p, qint64 bytes) {
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(p), bytes / 2);
    const qsizetype zero = s.indexOf(QChar(0));
    if (zero >= 0)
        s.truncate(zero);
    return s;
}

QByteArray toUtf16z(const QString& s) {
    QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b.append(2, '\0');
}

// ASF stores types with its own numbers in the two description objects.
uint8_t fromAsfType(uint16_t t) {
    static const uint8_t map[] = {WMT_TYPE_STRING, WMT_TYPE_BINARY, WMT_TYPE_BOOL, WMT_TYPE_DWORD,
                                  WMT_TYPE_QWORD,  WMT_TYPE_WORD,   WMT_TYPE_GUID};
    return t < 7 ? map[t] : uint8_t(WMT_TYPE_NONE);
}
uint16_t toAsfType(uint8_t t) {
    static const uint16_t map[] = {3, 0, 1, 2, 4, 5, 6};
    return t < 7 ? map[t] : 1;
}

// The picture value in the file: type, size, MIME and description (UTF-16, zero-ended),
// data. In memory the value carries a 29-byte header with three addresses in front.
bool readUtf16z(QByteArrayView b, qint64* at, QString* out) {
    for (qint64 i = *at; i + 1 < b.size(); i += 2) {
        if (b[i] == 0 && b[i + 1] == 0) {
            *out = utf16(b.data() + *at, i - *at);
            *at = i + 2;
            return true;
        }
    }
    return false;
}

// The in-memory value up to its picture bytes, with room for size of them at the end (left
// unfilled, for the caller to read the picture into).
QByteArray pictureValueShell(uint8_t type, const QString& mime, const QString& desc,
                             qsizetype size) {
    const QByteArray m = toUtf16z(mime), d = toUtf16z(desc);
    QByteArray b;
    b.reserve(29 + m.size() + d.size() + size);
    tagio::putLe64(b, 29);
    b.append(char(type));
    tagio::putLe64(b, uint64_t(29 + m.size()));
    tagio::putLe32(b, uint32_t(size));
    tagio::putLe64(b, uint64_t(29 + m.size() + d.size()));
    b.append(m).append(d);
    b.resize(b.size() + size);
    return b;
}

QByteArray pictureFrameValue(uint8_t type, const QString& mime, const QString& desc,
                             QByteArrayView data) {
    QByteArray b = pictureValueShell(type, mime, desc, data.size());
    if (!data.isEmpty())
        memcpy(b.data() + b.size() - data.size(), data.data(), size_t(data.size()));
    return b;
}

// Where the picture bytes of an in-memory value begin, with its fields; -1 when malformed.
qint64 pictureFrameFields(const QByteArray& v, uint8_t* type, QString* mime, QString* desc,
                          uint32_t* size) {
    if (v.size() < 29)
        return -1;
    *type = uchar(v[8]);
    *size = tagio::le32(v.constData() + 17);
    qint64 at = 29;
    if (!readUtf16z(v, &at, mime) || !readUtf16z(v, &at, desc) || qint64(*size) > v.size() - at)
        return -1;
    return at;
}

bool parsePictureFrame(const QByteArray& v, uint8_t* type, QString* mime, QString* desc,
                       QByteArray* data) {
    uint32_t size = 0;
    const qint64 at = pictureFrameFields(v, type, mime, desc, &size);
    if (at < 0)
        return false;
    *data = v.mid(at, size);
    return true;
}

QByteArray pictureFromFile(QByteArrayView v) {
    if (v.size() < 5)
        return {};
    const uint32_t size = tagio::le32(v.data() + 1);
    qint64 at = 5;
    QString mime, desc;
    if (!readUtf16z(v, &at, &mime) || !readUtf16z(v, &at, &desc) || qint64(size) > v.size() - at)
        return {};
    return pictureFrameValue(uchar(v[0]), mime, desc, v.sliced(at, size));
}

QByteArray pictureToFile(const QByteArray& v) {
    uint8_t type = 0;
    QString mime, desc;
    QByteArray data;
    if (!parsePictureFrame(v, &type, &mime, &desc, &data))
        return v;
    QByteArray b(1, char(type));
    tagio::putLe32(b, uint32_t(data.size()));
    return b + toUtf16z(mime) + toUtf16z(desc) + data;
}

// The frame's value as the file stores it; BOOL takes 4 bytes in the extended content
// object and 2 in the metadata objects.
QByteArray fileValue(const TWMATagFrame& f, bool metadataObject) {
    if (f.Name == kPicture && f.Format == WMT_TYPE_BINARY)
        return pictureToFile(f.Stream);
    if (f.Format == WMT_TYPE_BOOL) {
        QByteArray b;
        if (metadataObject)
            tagio::putLe16(b, f.GetAsInteger() ? 1 : 0);
        else
            tagio::putLe32(b, f.GetAsInteger() ? 1 : 0);
        return b;
    }
    return f.Stream;
}

// Picture values read straight from the file into their in-memory layout, by the offset of
// the value in the header; the header holds no picture bytes there.
using DirectPictures = QHash<qint64, QByteArray>;

QByteArray frameValue(uint8_t type, QByteArrayView v, const QString& name,
                      const QByteArray* header = nullptr, DirectPictures* direct = nullptr) {
    if (type == WMT_TYPE_BOOL) {
        QByteArray b;
        tagio::putLe32(b, v.isEmpty()                                             ? 0
                          : (v.size() >= 2 ? tagio::le16(v.data()) : uchar(v[0])) ? 1
                                                                                  : 0);
        return b;
    }
    if (name == kPicture && type == WMT_TYPE_BINARY) {
        if (direct && !direct->isEmpty()) {
            const auto it = direct->find(v.data() - header->constData());
            if (it != direct->end()) {
                QByteArray p = std::move(it.value());
                direct->erase(it);
                return p;
            }
        }
        QByteArray p = pictureFromFile(v);
        return p.isEmpty() ? v.toByteArray() : p;
    }
    return v.toByteArray();
}

// Memory for a header read for display, which never leaves the load: a large one is a
// mapping of its own, so that the places of its pictures, never filled, cost neither memory
// nor page faults, and the allocator's heap is left to the pictures.
struct HeaderMemory {
    char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    HeaderMemory() = default;
    HeaderMemory(const HeaderMemory&) = delete;
    HeaderMemory& operator=(const HeaderMemory&) = delete;
    bool allocate(size_t n) {
        if (n >= (size_t(1) << 20)) {
            void* p =
                ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            mapped = p != MAP_FAILED;
            data = mapped ? static_cast<char*>(p) : nullptr;
        } else {
            data = static_cast<char*>(std::malloc(n));
        }
        size = n;
        return data != nullptr;
    }
    ~HeaderMemory() {
        if (mapped)
            ::munmap(data, size);
        else
            std::free(data);
    }
};

struct ParsedFile {
    HeaderMemory memory; // holds header when it was read for display
    QByteArray header;   // the whole header object
    QList<Object> objects;
    qint64 fileSize = 0;
};

int readHeader(QIODevice& dev, ParsedFile* pf) {
    pf->fileSize = dev.size();
    QByteArray h;
    if (!dev.seek(0) || !tagio::readExact(dev, 30, &h) || !h.startsWith(kHeader()))
        return TWMATag::kNoHeader;
    const uint64_t size = tagio::le64(h.constData() + 16);
    if (size < 30 || size > uint64_t(pf->fileSize) || qint64(size) > kMaxHeader)
        return TWMATag::kNoHeader;
    // Read straight into the one buffer that holds the header.
    pf->header = h;
    pf->header.resize(qsizetype(size));
    if (dev.read(pf->header.data() + 30, qint64(size) - 30) != qint64(size) - 30)
        return TWMATag::kNoHeader;
    return TWMATag::kOk;
}

// Where the bytes of a picture lie in the header, and the value (by its offset) they go into.
struct PictureBytes {
    qint64 at;
    qint64 size;
    qint64 valueAt;
};

// Positioned reads for the walk that finds the pictures, up to a number of them: a header
// of countless records is not walked read by read; its pictures beyond that number take
// the ordinary road (read with the header, then copied).
struct ScanReader {
    tagio::PositionalReader& file;
    int budget = 4096;
    bool readAt(qint64 at, qint64 n, QByteArray* out) {
        return --budget >= 0 && file.readAt(at, n, out);
    }
};

// A WM/Picture value at [v, v + len) of the file whose picture runs to the value's end, as
// taggers write it: its in-memory layout is made with room for the picture, which the
// header read then puts there. Anything else (trailing bytes, texts that do not end where
// the picture begins) is left to the ordinary parse of the header.
void planPicture(ScanReader& r, qint64 v, qint64 len, QList<PictureBytes>* plan,
                 DirectPictures* pictures) {
    QByteArray h;
    if (len < 5 || !r.readAt(v, 5, &h))
        return;
    const uint32_t size = tagio::le32(h.constData() + 1);
    const qint64 texts = len - 5 - qint64(size);
    if (texts < 4 || texts > 64 * 1024)
        return;
    QByteArray t;
    qint64 at = 0;
    QString mime, desc;
    if (!r.readAt(v + 5, texts, &t) || !readUtf16z(t, &at, &mime) || !readUtf16z(t, &at, &desc) ||
        at != texts)
        return;
    pictures->insert(v, pictureValueShell(uchar(h[0]), mime, desc, qsizetype(size)));
    if (size > 0)
        plan->append({v + len - qint64(size), qint64(size), v});
}

// Whether a record of the given type and name length, whose name is at the offset, is
// named WM/Picture (as the parse reads names) and could hold a picture.
bool isPictureRecord(ScanReader& r, uint8_t type, qint64 nameAt, uint16_t nameLen) {
    if (type != WMT_TYPE_BINARY || nameLen < 20 || nameLen > 64)
        return false;
    QByteArray name;
    return r.readAt(nameAt, nameLen, &name) && utf16(name.constData(), nameLen) == kPicture;
}

// readHeader for a tag that is only looked at: the header goes into one buffer as there,
// except the bytes of WM/Picture values, which go from the file straight into their values
// (pictures), leaving their place in the header unfilled. The walk to find them follows the
// parse in TWMATag::LoadFromStream object by object and record by record, reading only
// object and record headers and names.
int readHeaderDirect(tagio::PositionalReader& file, ParsedFile* pf, DirectPictures* pictures) {
    pf->fileSize = file.size();
    QByteArray h;
    if (!file.readAt(0, 30, &h) || !h.startsWith(kHeader()))
        return TWMATag::kNoHeader;
    const uint64_t size = tagio::le64(h.constData() + 16);
    if (size < 30 || size > uint64_t(pf->fileSize) || qint64(size) > kMaxHeader)
        return TWMATag::kNoHeader;
    const qint64 end = qint64(size);
    QList<PictureBytes> plan;
    ScanReader r{file};
    auto scanDescription = [&](qint64 o, qint64 n) {
        QByteArray b;
        if (n < 26 || !r.readAt(o + 24, 2, &b))
            return;
        const int count = tagio::le16(b.constData());
        qint64 at = 26;
        for (int i = 0; i < count && n - at >= 12; ++i) {
            if (!r.readAt(o + at, 12, &b))
                return;
            const char* p = b.constData();
            const uint16_t nameLen = tagio::le16(p + 4);
            const uint32_t dataLen = tagio::le32(p + 8);
            if (qint64(nameLen) + dataLen > n - at - 12)
                return;
            if (tagio::le16(p) == 0 && tagio::le16(p + 2) == 0 &&
                isPictureRecord(r, fromAsfType(tagio::le16(p + 6)), o + at + 12, nameLen))
                planPicture(r, o + at + 12 + nameLen, dataLen, &plan, pictures);
            at += 12 + qint64(nameLen) + dataLen;
        }
    };
    auto scanExtended = [&](qint64 o, qint64 n) {
        QByteArray b;
        if (n < 26 || !r.readAt(o + 24, 2, &b))
            return;
        const int count = tagio::le16(b.constData());
        qint64 at = 26;
        for (int i = 0; i < count && n - at >= 2; ++i) {
            if (!r.readAt(o + at, 2, &b))
                return;
            const uint16_t nameLen = tagio::le16(b.constData());
            if (n - at < 6 + qint64(nameLen) || !r.readAt(o + at + 2 + nameLen, 4, &b))
                return;
            const uint16_t type = tagio::le16(b.constData());
            const uint16_t valueLen = tagio::le16(b.constData() + 2);
            if (n - at < 6 + qint64(nameLen) + valueLen)
                return;
            if (isPictureRecord(r, fromAsfType(type), o + at + 2, nameLen))
                planPicture(r, o + at + 6 + nameLen, valueLen, &plan, pictures);
            at += 6 + qint64(nameLen) + valueLen;
        }
    };
    QByteArray head;
    for (qint64 at = 30; end - at >= 24;) {
        if (!r.readAt(at, 24, &head))
            break;
        const uint64_t n = tagio::le64(head.constData() + 16);
        if (n < 24 || n > uint64_t(end - at))
            break;
        const QByteArrayView g(head.constData(), 16);
        if (isGuid(g, kExtContent())) {
            scanExtended(at, qint64(n));
        } else if (isGuid(g, kHeaderExt()) && n >= 46) {
            const qint64 objEnd = at + qint64(n);
            for (qint64 q = at + 46; objEnd - q >= 24;) {
                if (!r.readAt(q, 24, &head))
                    break;
                const uint64_t m = tagio::le64(head.constData() + 16);
                if (m < 24 || m > uint64_t(objEnd - q))
                    break;
                const QByteArrayView ig(head.constData(), 16);
                if (isGuid(ig, kMetadata()) || isGuid(ig, kMetadataLib()))
                    scanDescription(q, qint64(m));
                q += qint64(m);
            }
        }
        at += qint64(n);
    }
    // The header in as few reads as the pictures leave, each picture in one read of its own.
    if (!pf->memory.allocate(size_t(size)))
        return TWMATag::kNoHeader;
    char* const mem = pf->memory.data;
    memcpy(mem, h.constData(), 30);
    pf->header = QByteArray::fromRawData(mem, qsizetype(size));
    auto load = [&](qint64 a, qint64 b) {
        return b <= a || file.readSomeAt(a, mem + a, b - a) == b - a;
    };
    qint64 from = 30;
    for (const PictureBytes& pb : plan) {
        QByteArray& value = (*pictures)[pb.valueAt];
        if (pb.at < from || !load(from, pb.at) ||
            file.readSomeAt(pb.at, value.data() + value.size() - pb.size, pb.size) != pb.size)
            return TWMATag::kNoHeader;
        from = pb.at + pb.size;
    }
    return load(from, end) ? TWMATag::kOk : TWMATag::kNoHeader;
}

// The header's objects as copies, for the writer, which rebuilds them.
int readHeaderObjects(QIODevice& dev, ParsedFile* pf) {
    const int r = readHeader(dev, pf);
    if (r != TWMATag::kOk)
        return r;
    return splitObjects(pf->header, 30, &pf->objects) ? TWMATag::kOk : TWMATag::kFailed;
}

// obj lies inside header, which the frames keep for their records.
void readDescriptionRecords(const QByteArray& header, QByteArrayView obj, bool library,
                            QList<TWMATagFrame>* frames, QList<QByteArray>* foreign,
                            DirectPictures* direct = nullptr) {
    const char* p = obj.data();
    const qint64 n = obj.size();
    if (n < 26)
        return;
    const int count = tagio::le16(p + 24);
    qint64 at = 26;
    for (int i = 0; i < count && n - at >= 12; ++i) {
        const uint16_t lang = tagio::le16(p + at), stream = tagio::le16(p + at + 2);
        const uint16_t nameLen = tagio::le16(p + at + 4), type = tagio::le16(p + at + 6);
        const uint32_t dataLen = tagio::le32(p + at + 8);
        if (qint64(nameLen) + dataLen > n - at - 12)
            return;
        const QByteArrayView raw = obj.sliced(at, 12 + nameLen + dataLen);
        at += raw.size();
        if (lang != 0 || stream != 0) {
            foreign->append(raw.toByteArray());
            continue;
        }
        TWMATagFrame f;
        f.Name = utf16(raw.data() + 12, nameLen);
        f.Format = fromAsfType(type);
        f.Stream = frameValue(f.Format, raw.sliced(12 + nameLen), f.Name, &header, direct);
        f.origin = library ? TWMATagFrame::Origin::MetadataLibrary : TWMATagFrame::Origin::Metadata;
        // A header read for display (direct) has gaps and is gone after the load.
        if (!direct)
            f.setRawRecord(header, raw);
        frames->append(std::move(f));
    }
}

QByteArray descriptionRecord(const TWMATagFrame& f) {
    const QByteArray name = toUtf16z(f.Name);
    const QByteArray value = fileValue(f, true);
    QByteArray b;
    tagio::putLe16(b, 0);
    tagio::putLe16(b, 0);
    tagio::putLe16(b, uint16_t(name.size()));
    tagio::putLe16(b, toAsfType(f.Format));
    tagio::putLe32(b, uint32_t(value.size()));
    return b + name + value;
}

QByteArray extendedRecord(const TWMATagFrame& f) {
    const QByteArray name = toUtf16z(f.Name);
    const QByteArray value = fileValue(f, false);
    QByteArray b;
    tagio::putLe16(b, uint16_t(name.size()));
    b += name;
    tagio::putLe16(b, toAsfType(f.Format));
    tagio::putLe16(b, uint16_t(value.size()));
    return b + value;
}

} // namespace

QString TWMATagFrame::GetAsText() const {
    if (Format == WMT_TYPE_STRING) {
        QString s;
        for (qsizetype i = 0; i + 1 < Stream.size(); i += 2) {
            const char16_t c = tagio::le16(Stream.constData() + i);
            if (c)
                s.append(QChar(c));
        }
        return s;
    }
    if (Format == WMT_TYPE_GUID) {
        if (Stream.size() != 16)
            return {};
        QByteArray g = Stream;
        std::swap(g[0], g[3]);
        std::swap(g[1], g[2]);
        std::swap(g[4], g[5]);
        std::swap(g[6], g[7]);
        return QUuid::fromRfc4122(g).toString().toUpper();
    }
    return QString::number(GetAsInteger());
}

void TWMATagFrame::SetAsText(const QString& text) {
    Stream = toUtf16z(text);
    Format = WMT_TYPE_STRING;
}

uint64_t TWMATagFrame::GetAsInteger() const {
    const char* p = Stream.constData();
    switch (Format) {
    case WMT_TYPE_DWORD:
    case WMT_TYPE_BOOL:
        return Stream.size() >= 4 ? tagio::le32(p) : 0;
    case WMT_TYPE_QWORD:
        return Stream.size() >= 8 ? tagio::le64(p) : 0;
    case WMT_TYPE_WORD:
        return Stream.size() >= 2 ? tagio::le16(p) : 0;
    default:
        return 0;
    }
}

void TWMATagFrame::SetAsInteger(uint64_t value, uint8_t format) {
    QByteArray b;
    if (format == WMT_TYPE_DWORD || format == WMT_TYPE_BOOL)
        tagio::putLe32(b, uint32_t(value));
    else if (format == WMT_TYPE_QWORD)
        tagio::putLe64(b, value);
    else if (format == WMT_TYPE_WORD)
        tagio::putLe16(b, uint16_t(value));
    else
        return;
    Stream = b;
    Format = format;
}

void TWMATag::Clear() {
    Frames.clear();
    FileName.clear();
    FCodecInfo.clear();
    FCodecDescription.clear();
    Loaded = false;
    durationSeconds_ = 0;
    readOnly_ = false;
}

int TWMATag::LoadFromFile(const QString& name, LoadMode mode) {
    const QFileInfo info(name);
    FileSize = info.exists() ? info.size() : -1;
    if (!info.isFile())
        return kNotFound;
    QFile f(name);
    if (!regularfile::open(f, name))
        return kNotFound;
    const int r = LoadFromStream(f, mode);
    FileName = name;
    return r;
}

int TWMATag::LoadFromStream(QIODevice& dev, LoadMode mode) {
    Clear();
    ParsedFile pf;
    DirectPictures direct;
    DirectPictures* pictures = mode == LoadMode::ReadOnly ? &direct : nullptr;
    int r = kOk;
    if (pictures) {
        tagio::PositionalReader reader(dev);
        r = readHeaderDirect(reader, &pf, pictures);
    } else {
        r = readHeader(dev, &pf);
    }
    if (r != kOk)
        return r;
    readOnly_ = mode == LoadMode::ReadOnly;
    uint64_t bitrate = 0;
    QList<QByteArray> ignored;
    QList<ObjectView> objects;
    if (!splitObjectViews(pf.header, 30, &objects))
        return kFailed;
    for (const ObjectView& o : objects) {
        const char* p = o.bytes.data();
        const qint64 n = o.bytes.size();
        if (isGuid(o.guid, kFileProps()) && n >= 104) {
            const double play = double(tagio::le64(p + 64)) / 1e7;
            const double preroll = double(tagio::le64(p + 80)) / 1000.0;
            durationSeconds_ = qMax(0.0, play - preroll);
            if (!bitrate)
                bitrate = tagio::le32(p + 100);
        } else if (isGuid(o.guid, kBitrateProps()) && n >= 26) {
            const int count = tagio::le16(p + 24);
            uint64_t sum = 0;
            for (int i = 0; i < count && 26 + 6 * (i + 1) <= n; ++i)
                sum += tagio::le32(p + 26 + 6 * i + 2);
            if (sum)
                bitrate = sum;
        } else if (isGuid(o.guid, kContentDesc()) && n >= 34) {
            // A save rebuilds this object from the texts, so each is kept in the form a save
            // writes (up to its first zero, zero-ended), and an empty one is no attribute. A
            // length beyond the object ends the reading: what it names is not there.
            qint64 at = 34;
            for (int i = 0; i < 5; ++i) {
                const uint16_t len = tagio::le16(p + 24 + 2 * i);
                if (len > n - at)
                    break;
                const QString text = textUpToZero(p + at, len);
                if (!text.isEmpty()) {
                    TWMATagFrame f;
                    f.Name = QString::fromLatin1(kContentNames[i]);
                    f.SetAsText(text);
                    f.origin = TWMATagFrame::Origin::ContentDescription;
                    Frames.append(std::move(f));
                }
                at += len;
            }
        } else if (isGuid(o.guid, kExtContent()) && n >= 26) {
            const int count = tagio::le16(p + 24);
            qint64 at = 26;
            for (int i = 0; i < count && n - at >= 2; ++i) {
                const uint16_t nameLen = tagio::le16(p + at);
                if (n - at < 6 + qint64(nameLen))
                    break;
                const uint16_t type = tagio::le16(p + at + 2 + nameLen);
                const uint16_t valueLen = tagio::le16(p + at + 4 + nameLen);
                if (n - at < 6 + qint64(nameLen) + valueLen)
                    break;
                TWMATagFrame f;
                const QByteArrayView raw = o.bytes.sliced(at, 6 + nameLen + valueLen);
                f.Name = utf16(p + at + 2, nameLen);
                f.Format = fromAsfType(type);
                f.Stream = frameValue(f.Format, o.bytes.sliced(at + 6 + nameLen, valueLen), f.Name,
                                      &pf.header, pictures);
                // A header read for display has gaps and is gone after the load.
                if (!pictures)
                    f.setRawRecord(pf.header, raw);
                f.origin = TWMATagFrame::Origin::ExtendedContent;
                at += raw.size();
                Frames.append(std::move(f));
            }
        } else if (isGuid(o.guid, kHeaderExt())) {
            for (const ObjectView& e : headerExtObjects(o.bytes)) {
                if (isGuid(e.guid, kMetadata()))
                    readDescriptionRecords(pf.header, e.bytes, false, &Frames, &ignored, pictures);
                else if (isGuid(e.guid, kMetadataLib()))
                    readDescriptionRecords(pf.header, e.bytes, true, &Frames, &ignored, pictures);
            }
        } else if (isGuid(o.guid, kCodecList()) && n >= 48) {
            const uint32_t count = tagio::le32(p + 40);
            if (count > 0 && n >= 48) {
                const uint16_t nameChars = tagio::le16(p + 46);
                if (48 + 2 * qint64(nameChars) + 2 <= n) {
                    FCodecInfo = utf16(p + 48, 2 * nameChars);
                    const qint64 d = 48 + 2 * qint64(nameChars);
                    const uint16_t descChars = tagio::le16(p + d);
                    if (d + 2 + 2 * qint64(descChars) <= n)
                        FCodecDescription = utf16(p + d + 2, 2 * descChars);
                }
            }
        }
    }
    // Values the file's own header objects give; they are never written back.
    auto readOnly = [&](const char* name, uint8_t type, uint64_t v, const QString& text) {
        TWMATagFrame f;
        f.Name = QString::fromLatin1(name);
        if (type == WMT_TYPE_STRING)
            f.SetAsText(text);
        else
            f.SetAsInteger(v, type);
        f.origin = TWMATagFrame::Origin::ReadOnly;
        Frames.append(f);
    };
    const int secs = int(std::lround(durationSeconds_));
    readOnly("Duration", WMT_TYPE_QWORD, uint64_t(std::llround(durationSeconds_ * 1e7)), {});
    readOnly("Bitrate", WMT_TYPE_DWORD, bitrate, {});
    readOnly("FileSize", WMT_TYPE_QWORD, uint64_t(pf.fileSize), {});
    readOnly("Playtime", WMT_TYPE_STRING, 0, QString::asprintf("%.2d:%.2d", secs / 60, secs % 60));
    for (TWMATagFrame& f : Frames) {
        f.origName = f.Name;
        f.origFormat = f.Format;
        f.origStream = f.Stream;
    }
    Loaded = !Frames.isEmpty();
    return kOk;
}

int TWMATag::FrameIndex(const QString& name) const {
    for (int i = 0; i < Frames.size(); ++i)
        if (Frames[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TWMATag::ReadFrameByNameAsText(const QString& name) const {
    const int i = FrameIndex(name);
    return i < 0 ? QString() : Frames[i].GetAsText();
}

uint64_t TWMATag::ReadAsInteger(const QString& name) const {
    const int i = FrameIndex(name);
    return i < 0 ? 0 : Frames[i].GetAsInteger();
}

int TWMATag::GetBitRate() const {
    return int(std::lround(ReadAsInteger(QStringLiteral("Bitrate")) / 1000.0));
}

void TWMATag::SetTextFrameText(const QString& name, const QString& text) {
    // ffmpeg writes title and artist both into the content description and as attributes;
    // every copy changes, or players showing the other one keep the old value.
    bool found = false;
    for (int i = int(Frames.size()) - 1; i >= 0; --i) {
        if (Frames[i].Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        if (text.isEmpty())
            Frames.removeAt(i);
        else
            Frames[i].SetAsText(text);
    }
    if (found || text.isEmpty())
        return;
    TWMATagFrame f;
    f.Name = name;
    f.SetAsText(text);
    Frames.append(f);
}

int TWMATag::CoverArtCount() const {
    int n = 0;
    for (const TWMATagFrame& f : Frames)
        n += f.Name == kPicture ? 1 : 0;
    return n;
}

int TWMATag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const {
    int n = 0;
    for (int i = 0; i < Frames.size(); ++i)
        if (Frames[i].Name == kPicture && n++ == coverArtIndex)
            return i;
    return -1;
}

bool TWMATag::GetCoverArtFromFrame(int index, QByteArray* picture, QString* mime, int* pictureType,
                                   QString* description) const {
    if (index < 0 || index >= Frames.size() || Frames[index].Format != WMT_TYPE_BINARY)
        return false;
    uint8_t type = 0;
    QString m, d;
    QByteArray data;
    if (!parsePictureFrame(Frames[index].Stream, &type, &m, &d, &data))
        return false;
    if (picture)
        *picture = data;
    if (mime)
        *mime = m;
    if (pictureType)
        *pictureType = type;
    if (description)
        *description = d;
    return true;
}

bool TWMATag::TakeCoverArtFromFrame(int index, QByteArray* picture, QString* mime, int* pictureType,
                                    QString* description) {
    if (index < 0 || index >= Frames.size() || Frames[index].Format != WMT_TYPE_BINARY)
        return false;
    uint8_t type = 0;
    uint32_t size = 0;
    QString m, d;
    const qint64 at = pictureFrameFields(Frames[index].Stream, &type, &m, &d, &size);
    if (at < 0)
        return false;
    // The frame's own array, trimmed at both ends without moving its bytes; its copy kept
    // for telling changes apart goes first, or the trimming would copy it.
    TWMATagFrame& f = Frames[index];
    f.origStream = QByteArray();
    *picture = std::move(f.Stream);
    f.Stream = QByteArray();
    picture->truncate(at + size);
    picture->remove(0, at);
    if (mime)
        *mime = m;
    if (pictureType)
        *pictureType = type;
    if (description)
        *description = d;
    return true;
}

bool TWMATag::SetCoverArtFrame(int index, const QByteArray& picture, const QString& mime,
                               int pictureType, const QString& description) {
    if (index < 0 || index >= Frames.size())
        return false;
    Frames[index].Stream = pictureFrameValue(uint8_t(pictureType), mime, description, picture);
    Frames[index].Format = WMT_TYPE_BINARY;
    return true;
}

int TWMATag::AddCoverArtFrame(const QByteArray& picture, const QString& mime, int pictureType,
                              const QString& description) {
    TWMATagFrame f;
    f.Name = kPicture;
    Frames.append(f);
    const int i = int(Frames.size()) - 1;
    if (!SetCoverArtFrame(i, picture, mime, pictureType, description)) {
        Frames.removeAt(i);
        return -1;
    }
    return i;
}

void TWMATag::DeleteAllCoverArts() {
    for (int i = int(Frames.size()) - 1; i >= 0; --i)
        if (Frames[i].Name == kPicture)
            Frames.removeAt(i);
}

int TWMATag::SaveToFile(const QString& name) {
    lastError_.clear();
    if (readOnly_) {
        // Its pictures were never in the header it holds, so unchanged records cannot be
        // written back as they were.
        lastError_ = name + QStringLiteral(": the tag was read for display only");
        return kFailed;
    }
    if (!QFileInfo(name).isFile())
        return kNotFound;
    QFile in(name);
    if (!regularfile::open(in, name))
        return kNotFound;
    ParsedFile pf;
    const int r = readHeaderObjects(in, &pf);
    if (r != kOk)
        return r;

    // Attributes go where they were; new ones to the content description (its five
    // names), the extended content description, or the metadata library when the value
    // is larger than 65,535 bytes or a GUID. Every object but the metadata library gives a
    // value 16 bits of length, so a longer one moves there rather than wrap into the next.
    constexpr qsizetype kMax16 = 0xFFFF;
    QString content[5];
    bool haveContent = false, nameTooLong = false;
    QList<QByteArray> ext, meta, lib;
    auto toLibrary = [&](const TWMATagFrame& f) {
        // Two copies of one text (content description and attribute) become one.
        const QByteArray r = descriptionRecord(f);
        if (!lib.contains(r))
            lib.append(r);
    };
    auto place = [&](const TWMATagFrame& f) {
        if (f.origin == TWMATagFrame::Origin::ReadOnly)
            return;
        // An attribute nobody changed goes back as it was, even one with an empty value.
        if (f.unchanged() && f.rawSize > 0) {
            if (f.origin == TWMATagFrame::Origin::ExtendedContent)
                ext.append(f.rawRecord().toByteArray());
            else if (f.origin == TWMATagFrame::Origin::Metadata)
                meta.append(f.rawRecord().toByteArray());
            else
                lib.append(f.rawRecord().toByteArray());
            return;
        }
        if (f.Stream.isEmpty())
            return;
        // Only attributes of the content description or new ones go there; a same-named
        // attribute of another object stays in its own, and so does a second copy (a file
        // with two content descriptions), which goes with the other attributes.
        const bool contentOrNew = f.origin == TWMATagFrame::Origin::ContentDescription ||
                                  f.origin == TWMATagFrame::Origin::New;
        for (int i = 0; i < 5 && contentOrNew; ++i) {
            if (f.Name.compare(QLatin1String(kContentNames[i]), Qt::CaseInsensitive) == 0 &&
                f.Format == WMT_TYPE_STRING && toUtf16z(f.GetAsText()).size() <= kMax16 &&
                content[i].isEmpty()) {
                content[i] = f.GetAsText();
                haveContent = true;
                return;
            }
        }
        if (toUtf16z(f.Name).size() > kMax16) {
            nameTooLong = true;
            return;
        }
        const QByteArray value = fileValue(f, false);
        const bool fits16 = f.Format != WMT_TYPE_GUID && value.size() <= kMax16;
        if (f.origin == TWMATagFrame::Origin::Metadata && fits16)
            meta.append(descriptionRecord(f));
        else if (f.origin == TWMATagFrame::Origin::Metadata ||
                 f.origin == TWMATagFrame::Origin::MetadataLibrary || !fits16)
            toLibrary(f);
        else
            ext.append(extendedRecord(f));
    };
    for (const TWMATagFrame& f : Frames)
        if (f.Name != kPicture)
            place(f);
    for (const TWMATagFrame& f : Frames)
        if (f.Name == kPicture)
            place(f);

    // Records of other streams or languages in the metadata objects stay as they were.
    QList<QByteArray> metaForeign, libForeign;
    for (const Object& o : pf.objects) {
        if (o.guid != kHeaderExt())
            continue;
        QList<TWMATagFrame> dummy;
        for (const ObjectView& e : headerExtObjects(o.bytes)) {
            if (isGuid(e.guid, kMetadata()))
                readDescriptionRecords(o.bytes, e.bytes, false, &dummy, &metaForeign);
            else if (isGuid(e.guid, kMetadataLib()))
                readDescriptionRecords(o.bytes, e.bytes, true, &dummy, &libForeign);
        }
    }
    meta = metaForeign + meta;
    lib = libForeign + lib;
    if (nameTooLong)
        return kTooLong;
    if (meta.size() > 0xFFFF || lib.size() > 0xFFFF || ext.size() > 0xFFFF)
        return kFailed;

    auto contentObject = [&] {
        QByteArray lens, strings;
        for (const QString& s : content) {
            const QByteArray b = s.isEmpty() ? QByteArray() : toUtf16z(s);
            tagio::putLe16(lens, uint16_t(b.size()));
            strings += b;
        }
        return objectBytes(kContentDesc(), lens + strings);
    };
    auto listObject = [](const QByteArray& g, const QList<QByteArray>& records) {
        QByteArray body;
        tagio::putLe16(body, uint16_t(records.size()));
        for (const QByteArray& r : records)
            body += r;
        return objectBytes(g, body);
    };
    auto headerExt = [&](const QByteArray* old, bool withMetadata) {
        QByteArray inner;
        const QList<ObjectView> objs = old ? headerExtObjects(*old) : QList<ObjectView>();
        for (const ObjectView& e : objs)
            if (!isGuid(e.guid, kMetadata()) && !isGuid(e.guid, kMetadataLib()))
                inner.append(e.bytes);
        if (withMetadata && !meta.isEmpty())
            inner += listObject(kMetadata(), meta);
        if (withMetadata && !lib.isEmpty())
            inner += listObject(kMetadataLib(), lib);
        QByteArray body = kHeaderExtReserved();
        tagio::putLe16(body, 6);
        tagio::putLe32(body, uint32_t(inner.size()));
        return objectBytes(kHeaderExt(), body + inner);
    };

    // Each of these objects is written once, where the first of its kind was; a file that
    // has two gets everything they held in the first.
    QList<QByteArray> objects;
    qint64 filePropsIndex = -1;
    bool wroteContent = false, wroteExt = false, wroteMetadata = false;
    for (const Object& o : pf.objects) {
        if (o.guid == kContentDesc()) {
            if (haveContent && !wroteContent)
                objects.append(contentObject());
            wroteContent = true;
        } else if (o.guid == kExtContent()) {
            if (!ext.isEmpty() && !wroteExt)
                objects.append(listObject(kExtContent(), ext));
            wroteExt = true;
        } else if (o.guid == kHeaderExt()) {
            objects.append(headerExt(&o.bytes, !wroteMetadata));
            wroteMetadata = true;
        } else {
            if (o.guid == kFileProps())
                filePropsIndex = objects.size();
            objects.append(o.bytes);
        }
    }
    if (!wroteContent && haveContent)
        objects.append(contentObject());
    if (!wroteExt && !ext.isEmpty())
        objects.append(listObject(kExtContent(), ext));
    if (!wroteMetadata && (!meta.isEmpty() || !lib.isEmpty()))
        objects.append(headerExt(nullptr, true));

    QByteArray body;
    for (const QByteArray& o : objects)
        body += o;
    QByteArray header = kHeader();
    tagio::putLe64(header, uint64_t(30 + body.size()));
    tagio::putLe32(header, uint32_t(objects.size()));
    header += pf.header.mid(28, 2); // the two reserved bytes
    header += body;
    const qint64 oldHeader = pf.header.size();
    const qint64 newFileSize = header.size() + pf.fileSize - oldHeader;
    if (filePropsIndex >= 0) {
        // The file size field of the file properties object.
        qint64 at = 30;
        for (qint64 i = 0; i < filePropsIndex; ++i)
            at += objects[i].size();
        QByteArray size;
        tagio::putLe64(size, uint64_t(newFileSize));
        if (objects[filePropsIndex].size() >= 48)
            header.replace(at + 40, 8, size);
    }
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            if (out.write(header) != header.size())
                return false;
            return in.seek(oldHeader) && tagio::copyBytes(in, out, pf.fileSize - oldHeader);
        },
        &lastError_);
    return ok ? kOk : kFailed;
}
