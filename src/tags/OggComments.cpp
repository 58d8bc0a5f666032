/*
 * Reads the comment packet of an Ogg Opus, Vorbis or Theora file into a list of NAME=value frames,
 * edits them as text or as base64 picture blocks, and writes them back. LoadFromStream fills Info
 * with the header layout: where the comment page starts, where the header pages end, how many
 * there are, and the identification parameters. GetPlayTime and SaveToFile rely on that layout, so
 * a load must come first. SaveToFile loads the file again into a separate object for its layout
 * and writes this object's frames. It writes over the old bytes when the rebuilt pages have the
 * same size and page count; otherwise it rewrites the whole file, renumbering the later pages.
 */
#include "tags/OggComments.h"

#include "base/RegularFile.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <array>
#include <cstring>

namespace {

const QByteArray kOpusTags("OpusTags");
const QByteArray kVorbisComment("\x03vorbis", 7);
const QByteArray kTheoraComment("\x81theora", 7);

// Any format other than Opus or Vorbis, ofUnknown included, gets the Theora magic.
const QByteArray& magicOf(TOggFormat format) {
    return format == ofOpus ? kOpusTags : format == ofVorbis ? kVorbisComment : kTheoraComment;
}

// Names arrive upper-cased from parseComments, so these exact comparisons match any case used in
// the file.
bool isPictureName(const QString& name) {
    return name == QLatin1String("METADATA_BLOCK_PICTURE") || name == QLatin1String("COVERART");
}

// Real digit values are 0..63 and never have this bit, so OR-ing four lookups and testing it finds
// any character outside the alphabet in a group.
constexpr uint8_t kNotBase64 = 0x80;

// Built at compile time; every byte outside the alphabet, '=' included, maps to kNotBase64.
constexpr std::array<uint8_t, 256> kBase64Values = [] {
    std::array<uint8_t, 256> t{};
    t.fill(kNotBase64);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i)
        t[uchar(alphabet[i])] = i;
    return t;
}();

// Decodes like QByteArray::fromBase64 with its default options (characters outside the
// alphabet, padding among them, are skipped; bits left over at the end are dropped), but
// four characters at a time: covers are tens of kilobytes and this is the bulk of a read.
QByteArray decodeBase64(const char* in, qint64 n) {
    // Upper bound on the output, trimmed at the end: n = 10 reserves 9 bytes, while ten valid
    // characters yield at most 7.
    QByteArray out(n / 4 * 3 + 3, Qt::Uninitialized);
    auto p = reinterpret_cast<const uchar*>(in);
    const uchar* const end = p + n;
    char* o = out.data();
    const auto& t = kBase64Values;
    while (p < end) {
        // Fast path: four valid characters make 24 bits split into three bytes; values 19, 22, 5,
        // 46 give 0x4D 0x61 0x6E.
        while (end - p >= 4) {
            const uint32_t a = t[p[0]], b = t[p[1]], c = t[p[2]], d = t[p[3]];
            if ((a | b | c | d) & kNotBase64)
                break;
            const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
            o[0] = char(v >> 16);
            o[1] = char(v >> 8);
            o[2] = char(v);
            o += 3;
            p += 4;
        }
        // A group with a skipped character (or the tail): bit by bit until the next
        // group boundary.
        uint32_t bits = 0;
        int nbits = 0;
        // Each valid character adds 6 bits, and a byte is emitted whenever 8 have collected. After
        // four valid characters nbits is back to 0, the input is aligned again and the fast path
        // resumes. Bits still pending when the input ends are dropped, since bits starts from zero
        // on each pass.
        while (p < end) {
            const uint8_t v = t[*p++];
            if (v & kNotBase64)
                continue;
            bits = (bits << 6) | v;
            nbits += 6;
            if (nbits >= 8) {
                nbits -= 8;
                *o++ = char(bits >> nbits);
                // Keeps only the bits not yet emitted (at most four), so the accumulator never
                // grows beyond 12 bits.
                bits &= (1u << nbits) - 1;
                if (nbits == 0)
                    break;
            }
        }
    }
    out.truncate(o - out.constData());
    return out;
}

} // namespace

// Below 1024 the count is given in bytes. Otherwise the value is divided by 1024 until it drops
// below 1024, with u counting the steps: 1536 gives "1.50 KB" and 5242880 gives "5.00 MB". The
// decimal separator follows the default locale, and u < 7 keeps the index inside units.
QString oggSizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 Byte").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double v = double(bytes);
    int u = -1;
    while (v >= 1024.0 && u < 7) {
        v /= 1024.0;
        ++u;
    }
    return QLocale().toString(v, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[u]);
}

// On a failed read the device goes back to where it was, and LastPageQueried counts only
// successful reads.
bool TOGGStream::GetNextPageHeader(oggpages::Page* page) {
    const qint64 at = dev_.pos();
    if (!oggpages::readPage(dev_, page)) {
        dev_.seek(at);
        return false;
    }
    ++LastPageQueried;
    return true;
}

// The Ogg checksum is computed with its own field, bytes 22 to 25, set to zero, so those are
// cleared on a copy; a shorter page has only its existing bytes cleared.
uint32_t TOGGStream::CalculateCRC(const QByteArray& page) {
    QByteArray b = page;
    for (int i = 22; i < 26 && i < b.size(); ++i)
        b[i] = 0;
    return oggpages::crc(b.constData(), b.size());
}

// Returns 0 when there is no tag, when the device cannot be rewound, or when the length would pass
// the end of the device; the device is left at position 0.
qint64 TOGGStream::GetID3v2Size(QIODevice& dev) {
    if (dev.pos() != 0 && !dev.seek(0))
        return 0;
    // Peeked, so that the caller's seek to the stream start keeps the device's buffer.
    const QByteArray h = dev.peek(10);
    if (h.size() < 10 || !h.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    // Four syncsafe bytes of 7 bits each: 00 00 02 01 give 2*128+1 = 257. Adding the 10-byte
    // header makes 267, and flag 0x10 (a footer) adds 10 more.
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uchar(h[i]) & 0x7F);
    size += 10;
    if (uchar(h[5]) & 0x10)
        size += 10;
    return size <= dev.size() ? size : 0;
}

// FileName is left as it is; only state from a load is reset.
void TOpusTag::Clear() {
    Loaded = false;
    Format = ofUnknown;
    VendorString.clear();
    Frames.clear();
    FirstOGGPage.clear();
    VorbisData.clear();
    Info = TFileInfo();
    FFileSize = 0;
}

int TOpusTag::LoadFromFile(const QString& name) {
    QFile f(name);
    if (!regularfile::open(f, name))
        return kCannotOpen;
    const int r = LoadFromStream(f);
    if (r == kOk)
        FileName = name;
    return r;
}

// Layout after the magic: a 32-bit little-endian vendor length, the vendor text, a 32-bit entry
// count, then for each entry a 32-bit length and "NAME=value". Every length is checked against
// what is left, so a truncated packet gives kDamaged while keeping the frames already parsed.
// Bytes after the last entry are ignored.
int TOpusTag::parseComments(const QByteArray& packet, int from) {
    const qint64 n = packet.size();
    const char* p = packet.constData();
    qint64 at = from;
    if (n - at < 4)
        return kDamaged;
    const uint32_t vendorLen = tagio::le32(p + at);
    at += 4;
    // The vendor must leave room for the four-byte count that follows it.
    if (qint64(vendorLen) > n - at - 4)
        return kDamaged;
    VendorString = QString::fromUtf8(p + at, vendorLen);
    at += vendorLen;
    const uint32_t count = tagio::le32(p + at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (n - at < 4)
            return kDamaged;
        const uint32_t len = tagio::le32(p + at);
        at += 4;
        if (qint64(len) > n - at)
            return kDamaged;
        const char* entry = p + at;
        at += len;
        const auto eq = static_cast<const char*>(memchr(entry, '=', len));
        // An entry without '=' is skipped, though its bytes are still consumed.
        if (!eq)
            continue;
        TOpusTagFrame f;
        f.Name = QString::fromUtf8(entry, eq - entry).toUpper();
        // The value is kept as raw bytes, so base64 picture text and other binary data come
        // through unchanged.
        f.Stream = QByteArray(eq + 1, entry + len - eq - 1);
        f.Format = isPictureName(f.Name) ? otffCoverArt : otffText;
        Frames.append(std::move(f));
    }
    return kOk;
}

int TOpusTag::LoadFromStream(QIODevice& dev) {
    Clear();
    FFileSize = dev.size();
    Info.ID3v2Size = TOGGStream::GetID3v2Size(dev);
    if (dev.pos() != Info.ID3v2Size && !dev.seek(Info.ID3v2Size))
        return kFailed;
    TOGGStream ogg(dev);
    if (!ogg.GetNextPageHeader(&Info.FPage))
        return kFailed;
    FirstOGGPage = Info.FPage.data;
    Info.SPagePos = Info.TagEndPos = dev.pos();
    // A single lacing value means the first page holds one short packet. Its leading 19 bytes
    // (Opus) or 30 bytes (Vorbis) are kept for GetPlayTime.
    if (Info.FPage.lacing.size() == 1) {
        if (FirstOGGPage.startsWith("OpusHead"))
            Info.OpusParameters = FirstOGGPage.left(19);
        else if (FirstOGGPage.startsWith("\x01vorbis"))
            Info.VorbisParameters = FirstOGGPage.left(30);
    }

    // Find the page that starts the comment packet.
    uint32_t serial = Info.FPage.serial;
    if (!ogg.GetNextPageHeader(&Info.SPage))
        return kFailed;
    // For Opus and Vorbis the comment page must be the second page, and SPagePos stays at the end
    // of the first page.
    if (Info.SPage.data.startsWith(kOpusTags) && !(Info.SPage.flags & oggpages::kContinued)) {
        Format = ofOpus;
    } else if (Info.SPage.data.startsWith(kVorbisComment)) {
        Format = ofVorbis;
    } else {
        // Otherwise up to 18 pages, starting with the one just read, are searched for the Theora
        // comment page; its serial and offset then replace the first page's.
        for (int i = 0; i < 18 && Format == ofUnknown; ++i) {
            if (Info.SPage.data.startsWith(kTheoraComment)) {
                Format = ofTheora;
                serial = Info.SPage.serial;
                Info.SPagePos = Info.SPage.offset;
                break;
            }
            if (i == 17 || !ogg.GetNextPageHeader(&Info.SPage))
                break;
        }
        if (Format == ofUnknown)
            return kFailed;
    }

    // Reassemble the comment packet (and the setup header that follows it) page by page;
    // no packet can grow beyond what the file holds.
    // The device stands right after the page at SPagePos.
    oggpages::PacketReader packets(dev, serial, FFileSize);
    packets.startWith(Info.SPage);
    QByteArray packet;
    if (!packets.next(&packet))
        return kDamaged;
    // A page that begins with the magic but continues an earlier packet holds only a stray
    // piece of it; the packet read then is another one, which a save would replace by a
    // real comment packet, so the file would read back differently.
    if (!packet.startsWith(magicOf(Format)))
        return kDamaged;
    const int r = parseComments(packet, int(magicOf(Format).size()));
    if (r != kOk)
        return r;
    // For Vorbis and Theora the packet after the comments is kept, because SaveToFile lays it out
    // again behind the new comment packet.
    if (Format != ofOpus) {
        if (!packets.next(&VorbisData))
            return kDamaged;
    }
    Info.TagEndPos = packets.lastPageEnd;
    // SaveToFile compares the first count for an in-place write and refuses to save when the
    // second is nonzero.
    Info.OldHeaderPageCount = packets.pagesRead - packets.foreignPages;
    Info.ForeignPagesInHeader = packets.foreignPages;
    Loaded = true;
    return kOk;
}

// Only the first case-insensitive match is found. Later duplicates stay invisible to lookups, to
// SetTextFrameText and to the PADDING removal in SaveToFile.
int TOpusTag::FrameExists(const QString& name) const {
    for (int i = 0; i < Frames.size(); ++i)
        if (Frames[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TOpusTag::ReadFrameByNameAsText(const QString& name) const {
    const int i = FrameExists(name);
    if (i < 0)
        return {};
    const TOpusTagFrame& f = Frames[i];
    // Only text frames return their content; picture and binary frames give a size label, such as
    // "COVER ART BINARY 2.00 KB" for 2048 bytes.
    switch (f.Format) {
    case otffText:
        return QString::fromUtf8(f.Stream);
    case otffCoverArt:
        return QStringLiteral("COVER ART BINARY ") + oggSizeText(f.Stream.size());
    case otffBinary:
        return QStringLiteral("BINARY ") + oggSizeText(f.Stream.size());
    default:
        return {};
    }
}

// An empty text deletes the first matching frame. Otherwise the first match is overwritten and
// becomes a text frame even if it held cover art; with no match, a frame is appended under the
// name as given.
void TOpusTag::SetTextFrameText(const QString& name, const QString& text) {
    const int i = FrameExists(name);
    if (text.isEmpty()) {
        if (i >= 0)
            Frames.removeAt(i);
        return;
    }
    if (i >= 0) {
        Frames[i].Format = otffText;
        Frames[i].Stream = text.toUtf8();
        return;
    }
    TOpusTagFrame f;
    f.Name = name;
    f.Format = otffText;
    f.Stream = text.toUtf8();
    Frames.append(f);
}

void TOpusTag::DeleteFrame(int index) {
    if (index >= 0 && index < Frames.size())
        Frames.removeAt(index);
}

int TOpusTag::CoverArtCount() const {
    int n = 0;
    for (const TOpusTagFrame& f : Frames)
        n += f.IsCoverArt() ? 1 : 0;
    return n;
}

bool TOpusTag::GetCoverArtFromFrame(int index, QByteArray* stream,
                                    TOpusVorbisCoverArtInfo* info) const {
    if (index < 0 || index >= Frames.size())
        return false;
    const QByteArray& text = Frames[index].Stream;
    // The decoded body is ours alone, so its picture bytes are handed over, not copied.
    return flacpicture::take(decodeBase64(text.constData(), text.size()), info, stream);
}

int TOpusTag::AddCoverArtFrame(const QByteArray& stream, const TOpusVorbisCoverArtInfo& info) {
    TOpusVorbisCoverArtInfo i = info;
    // The MIME type is lower-cased and the picture block is stored base64-encoded. A frame is
    // always appended, even beside existing covers, and its index is returned.
    i.MIMEType = i.MIMEType.toLower();
    TOpusTagFrame f;
    f.Name = QStringLiteral("METADATA_BLOCK_PICTURE");
    f.Format = otffCoverArt;
    f.Stream = flacpicture::build(i, stream).toBase64();
    Frames.append(f);
    return int(Frames.size()) - 1;
}

// Runs backwards so that removing a frame does not shift frames still to be checked.
void TOpusTag::DeleteAllCoverArts() {
    for (int i = int(Frames.size()) - 1; i >= 0; --i)
        if (Frames[i].IsCoverArt())
            Frames.removeAt(i);
}

// Writes the layout parseComments reads: a frame TITLE holding "ab" becomes length 8 and then
// "TITLE=ab". A Vorbis packet ends with a framing byte of 1.
QByteArray TOpusTag::BuildCommentPacket(TOggFormat format, const QString& vendor) const {
    QByteArray b = magicOf(format);
    const QByteArray v = vendor.toUtf8();
    tagio::putLe32(b, uint32_t(v.size()));
    b.append(v);
    tagio::putLe32(b, uint32_t(Frames.size()));
    for (const TOpusTagFrame& f : Frames) {
        const QByteArray entry =
            (UpperCaseFieldNamesToWrite ? f.Name.toUpper() : f.Name).toUtf8() + '=' + f.Stream;
        tagio::putLe32(b, uint32_t(entry.size()));
        b.append(entry);
    }
    if (format == ofVorbis)
        b.append(char(1));
    return b;
}

// Prefers the vendor found in the file, then the one loaded into this object, then "Unknown
// vendor".
QString TOpusTag::VendorToWrite(const QString& fileVendor) const {
    if (!fileVendor.isEmpty())
        return fileVendor;
    return VendorString.isEmpty() ? QStringLiteral("Unknown vendor") : VendorString;
}

double TOpusTag::GetPlayTime(QIODevice& dev) const {
    // The last page is found by reading backwards in small steps from the end.
    const qint64 size = dev.size();
    int64_t granule = -1;
    // Windows of 4096 bytes are read backwards, no earlier than TagEndPos and at most 64 KB from
    // the end, until a page header yields a non-negative granule position.
    for (qint64 end = size; end > Info.TagEndPos && size - end < 65536 && granule < 0;) {
        const qint64 from = qMax(Info.TagEndPos, end - 4096);
        if (!dev.seek(from))
            return 0;
        // Reading 26 bytes past the window keeps a page header that starts near its end whole; the
        // 27 bytes from "OggS" cover the granule at offset 6.
        const QByteArray chunk = dev.read(qMin<qint64>(size, end + 26) - from);
        const int at = chunk.lastIndexOf("OggS");
        if (at >= 0 && chunk.size() - at >= 27)
            granule = int64_t(tagio::le64(chunk.constData() + at + 6));
        end = from;
    }
    if (granule < 0)
        return 0;
    // Opus counts 48 kHz samples, less the pre-skip at offset 10 of OpusHead: granule 480312 with
    // pre-skip 312 gives 10 seconds.
    if (Format == ofOpus && Info.OpusParameters.size() == 19) {
        const int preSkip = tagio::le16(Info.OpusParameters.constData() + 10);
        return qMax<double>(0, double(granule - preSkip) / 48000.0);
    }
    // Vorbis divides by the rate at offset 12; a zero rate and every Theora file give 0.
    if (Format == ofVorbis && Info.VorbisParameters.size() == 30) {
        const uint32_t rate = tagio::le32(Info.VorbisParameters.constData() + 12);
        return rate ? double(granule) / rate : 0.0;
    }
    return 0;
}

int TOpusTag::SaveToFile(const QString& name) {
    lastError_.clear();
    // The layout comes from the file as it is on disk now, while the frames written are this
    // object's.
    TOpusTag file;
    {
        QFile f(name);
        if (!regularfile::open(f, name))
            return kCannotOpen;
        const int r = file.LoadFromStream(f);
        if (file.Format == ofUnknown)
            return kNoCommentPacket;
        // A damaged comment packet leaves the old header area unknown: writing new pages
        // in front of it would leave the old ones behind, so nothing is written.
        if (r != kOk)
            return kFailed;
    }
    // Pages of another stream inside the header area would be lost by a rebuild.
    if (file.Info.ForeignPagesInHeader > 0)
        return kFailed;
    const TFileInfo& old = file.Info;
    const QString vendor = VendorToWrite(file.VendorString);
    // A PADDING frame is removed from this object for good and never written; Vorbis padding is
    // added as zero bytes instead.
    const int pad = FrameExists(QStringLiteral("PADDING"));
    if (pad >= 0)
        Frames.removeAt(pad);

    QByteArray packet = BuildCommentPacket(file.Format, vendor);
    const qint64 oldArea = old.TagEndPos - old.SPagePos;
    QList<QByteArray> packets{packet};
    if (file.Format == ofVorbis) {
        const qint64 trial =
            oggpages::layoutSizeOf({packet.size() + file.VorbisData.size()}, false, nullptr);
        int p = 0;
        // Padding is tried only when one packet of the combined size fills the old area exactly. p
        // grows up to PaddingSizeToWrite until the two-packet layout is no smaller, and it is kept
        // only on an exact match, so the save can go in place.
        if (trial == oldArea) {
            while (p < int(PaddingSizeToWrite) &&
                   oggpages::layoutSizeOf({packet.size() + p, file.VorbisData.size()}, false,
                                          nullptr) < oldArea)
                ++p;
            if (oggpages::layoutSizeOf({packet.size() + p, file.VorbisData.size()}, false,
                                       nullptr) != oldArea)
                p = 0;
        }
        packet.append(QByteArray(p, '\0'));
        packets = {packet, file.VorbisData};
    } else if (file.Format == ofTheora) {
        packets = {packet, file.VorbisData};
    }
    // Theora pages copy the old comment page's header and numbering; the others follow the first
    // page, numbered from 1.
    const oggpages::Page& templ = file.Format == ofTheora ? old.SPage : old.FPage;
    const uint32_t firstSeq = file.Format == ofTheora ? old.SPage.sequence : 1;
    const QList<oggpages::Page> pages = oggpages::layoutPackets(packets, templ, firstSeq);
    QByteArray bytes;
    for (const oggpages::Page& pg : pages)
        bytes += pg.toBytes();
    // Set on this object before writing, so it holds even when the write fails.
    Info.HeaderOggPageCount = int(pages.size());

    // An in-place write needs the same byte count and page count, and is never used for Theora.
    if (file.Format != ofTheora && bytes.size() == oldArea &&
        pages.size() == old.OldHeaderPageCount) {
        return tagio::replaceRange(name, old.SPagePos, bytes, &lastError_) ? kOk : kCannotWrite;
    }
    QFile in(name);
    if (!regularfile::open(in, name))
        return kCannotOpen;
    const uint32_t serial = templ.serial;
    const uint32_t nextSeq = firstSeq + uint32_t(pages.size());
    // The new file holds the bytes before SPagePos, then the new header pages, then everything
    // from TagEndPos with this serial's pages renumbered from nextSeq, since the header page count
    // may have changed.
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            if (!in.seek(0) || !tagio::copyBytes(in, out, old.SPagePos))
                return false;
            if (out.write(bytes) != bytes.size())
                return false;
            return in.seek(old.TagEndPos) &&
                   oggpages::copyPagesRenumbered(in, out, serial, nextSeq);
        },
        &lastError_);
    return ok ? kOk : kCannotReplace;
}
