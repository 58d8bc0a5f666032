/*
 * Reads and rewrites FLAC metadata, both in native FLAC files and in Ogg FLAC streams, with or
 * without an ID3v2 prefix in front. GetInfo parses STREAMINFO and walks the metadata blocks. It
 * keeps comments in Tags, pictures in MetaBlocksCoverArts and other blocks in aMetaBlockOther, and
 * it records where the comment block, the padding and the audio lie. SaveToFile runs GetInfo again
 * with parseTags false, so the layout is read fresh while the edited comments and pictures in
 * memory stay. It then either overwrites only the metadata region in place or copies the file into
 * a new one with rebuilt metadata.
 */
#include "tags/FlacMeta.h"

#include "base/RegularFile.h"
#include "tags/BufferedStream.h"
#include "tags/OggPages.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <memory>

namespace {

// The largest value the 24-bit block length field can hold; a comment or picture block longer than
// this makes a save fail.
constexpr uint32_t kMaxBlock = 0xFFFFFF;
// Written as the vendor string when the tag has none of its own.
const char* const kDefaultVendor = "reference libFLAC 1.1.0 20030126";

// Reads through the 1 KiB buffer or straight from the device.
class Source {
public:
    // The device size is taken once here, and every bounds check in read uses it.
    Source(QIODevice& dev, bool buffered) : dev_(dev), size_(dev.size()) {
        if (buffered)
            buf_ = std::make_unique<TBufferedStream>(dev);
    }
    qint64 size() const { return size_; }
    bool seek(qint64 pos) { return buf_ ? buf_->Seek(pos) : dev_.seek(pos); }
    qint64 pos() const { return buf_ ? buf_->Position() : dev_.pos(); }
    // Exactly n bytes, never more than the device holds.
    bool read(qint64 n, QByteArray* out) {
        // Checking against the remaining size before resize means a length taken from a corrupt
        // header fails without allocating anything.
        if (n < 0 || n > size_ - pos())
            return false;
        out->resize(n);
        const qint64 got = buf_ ? buf_->Read(out->data(), n) : dev_.read(out->data(), n);
        return got == n;
    }

private:
    QIODevice& dev_;
    qint64 size_;
    std::unique_ptr<TBufferedStream> buf_;
};

// The ID3v2 size is synchsafe: four bytes of 7 bits each. For example, bytes 00 00 02 01 give
// (2<<7)|1 = 257, plus the 10-byte header gives 267, and flag 0x10 adds a 10-byte footer. A size
// running past the file end gives 0, so FLAC is then looked for at offset 0.
qint64 id3v2PrefixSize(Source& src) {
    QByteArray h;
    if (!src.seek(0) || !src.read(10, &h) || !h.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uchar(h[i]) & 0x7F);
    size += 10;
    if (uchar(h[5]) & 0x10) // footer present
        size += 10;
    return size <= src.size() ? size : 0;
}

// The first byte holds the last-block flag in its top bit and the type in the low 7 bits; a 24-bit
// big-endian length follows. For example, type 4, not last, length 300 gives 04 00 01 2C.
QByteArray blockHeader(int type, bool last, uint32_t length) {
    QByteArray h;
    h.append(char((last ? 0x80 : 0) | type));
    tagio::putBe24(h, length);
    return h;
}

} // namespace

// Only text comments have a text. Control characters other than CR and LF, tab included, become
// spaces before the UTF-8 decode.
QString TVorbisComment::GetAsText() const {
    if (Format != vcfText)
        return {};
    QByteArray b = Stream;
    for (char& c : b)
        if (uchar(c) < 0x20 && c != '\r' && c != '\n')
            c = ' ';
    return QString::fromUtf8(b);
}

void TFlacTag::Clear() {
    FileName.clear();
    resetStreamData(true);
    VendorString.clear();
    Tags.clear();
    MetaBlocksCoverArts.clear();
    FExists = false;
}

// With parseTags false, the vendor string, comments and pictures in memory survive. SaveToFile
// relies on this when it reads the layout again.
void TFlacTag::resetStreamData(bool parseTags) {
    StreamType = fstUnknown;
    FHeader.clear();
    FOggFlacHeader.clear();
    FChannels = FSampleRate = FBitsPerSample = 0;
    FSamples = 0;
    FFileSize = FAudioOffset = FAudioSize = 0;
    FBitrate = 0;
    FVCOffset = 0;
    FTagSize = 0;
    FVorbisIndex = FPaddingIndex = 0;
    FPadding = 0;
    FPaddingLast = FPaddingFragments = false;
    FMetaBlocksSize = 0;
    aMetaBlockOther.clear();
    extraPaddingLengths_.clear();
    Loaded = false;
    invalidBlock_ = false;
    prefixSize_ = firstBlockPos_ = oggFirstPageEnd_ = 0;
    if (parseTags) {
        VendorString.clear();
        Tags.clear();
        MetaBlocksCoverArts.clear();
    }
}

// The stream type must be known, no block type above 6 may have been seen, and all three
// STREAMINFO numbers must be non-zero.
bool TFlacTag::valid() const {
    return StreamType != fstUnknown && !invalidBlock_ && FChannels > 0 && FBitsPerSample > 0 &&
           FSampleRate > 0;
}

// Because valid() requires a positive sample rate, the division never divides by zero.
double TFlacTag::GetPlaytime() const {
    return valid() ? double(FSamples) / FSampleRate : 0.0;
}

// An empty file counts as unopenable. FileName is set even when parsing fails.
int TFlacTag::LoadFromFile(const QString& name, bool buffered) {
    QFile f(name);
    if (!regularfile::open(f, name) || f.size() == 0)
        return kCannotOpen;
    const int r = LoadFromStream(f, buffered);
    FileName = name;
    return r;
}

int TFlacTag::LoadFromStream(QIODevice& dev, bool buffered) {
    Clear();
    return GetInfo(dev, buffered, true);
}

// Body layout: vendor length (LE32), vendor, comment count (LE32), then a length and an entry for
// each comment. The n - 8 check makes sure the count field fits after the vendor. FExists follows
// the count even when the comments themselves are not parsed.
void TFlacTag::readComments(const QByteArray& body, bool parseTags) {
    const qint64 n = body.size();
    const char* p = body.constData();
    if (n < 4)
        return;
    const uint32_t vendorLen = tagio::le32(p);
    if (qint64(vendorLen) > n - 8)
        return;
    if (parseTags)
        VendorString = QString::fromUtf8(p + 4, vendorLen);
    qint64 at = 4 + vendorLen;
    const uint32_t count = tagio::le32(p + at);
    at += 4;
    FExists = count > 0;
    if (!parseTags)
        return;
    // Each comment needs at least its length field, so a hostile count ends with the data.
    for (uint32_t i = 0; i < count && n - at >= 4; ++i) {
        const uint32_t len = tagio::le32(p + at);
        at += 4;
        // A length past the end of the body ends the list. Empty entries and entries without '='
        // are dropped, and names are stored in upper case.
        if (qint64(len) > n - at)
            break;
        const QByteArray raw(p + at, len);
        at += len;
        if (len == 0)
            continue;
        const int eq = raw.indexOf('=');
        if (eq < 0)
            continue;
        TVorbisComment c;
        c.Name = QString::fromUtf8(raw.left(eq)).toUpper();
        c.Format = vcfText;
        c.Stream = raw.mid(eq + 1);
        Tags.append(c);
    }
}

int TFlacTag::GetInfo(QIODevice& dev, bool buffered, bool parseTags) {
    resetStreamData(parseTags);
    Source src(dev, buffered);
    if (src.size() <= 0)
        return kCannotOpen;
    FFileSize = src.size();
    prefixSize_ = id3v2PrefixSize(src);
    QByteArray head;
    // Up to 42 bytes are read: "fLaC", the 4-byte block header and the 34-byte STREAMINFO body.
    if (!src.seek(prefixSize_) || !src.read(qMin<qint64>(42, src.size() - prefixSize_), &head))
        return kFailed;

    // Blocks are counted from 1 in file order, so an FVorbisIndex or FPaddingIndex of 0 means no
    // such block was seen.
    int index = 0;
    bool last = false;
    // Shared by the native and Ogg walks. readBody takes the body either from the file or from the
    // current packet, so the block handling is written once.
    auto takeBlock = [&](const QByteArray& hdr, const QByteArray* body, qint64 bodyPos,
                         auto&& readBody) -> bool {
        ++index;
        const int type = uchar(hdr[0]) & 0x7F;
        last = uchar(hdr[0]) & 0x80;
        const uint32_t len = tagio::be24(hdr.constData() + 1);
        Q_UNUSED(body);
        if (len == 0) {
            FMetaBlocksSize += 4;
        } else if (type == 4 && FVorbisIndex == 0) {
            FVCOffset = bodyPos;
            FTagSize = len;
            FVorbisIndex = index;
            QByteArray b;
            if (!readBody(len, &b))
                return false;
            readComments(b, parseTags);
        } else if (type == 1 && FPaddingIndex == 0) {
            FPadding = len;
            FPaddingLast = last;
            FPaddingIndex = index;
        } else if (type == 4) {
            // A second comment block is not valid FLAC and readers take the first; carried
            // over, it could land before the one a save writes and be read instead.
            FMetaBlocksSize += len + 4;
        } else if (type > 6) {
            invalidBlock_ = true;
            return true;
        } else {
            TMetaData m;
            m.Header = hdr;
            // Further PADDING blocks set FPaddingFragments, which forces RebuildFile to fold them
            // into one padding block.
            if (type == 1) {
                FPaddingFragments = true;
                extraPaddingLengths_.append(len);
            }
            // During a save's re-read, picture bodies are not read, so the edited pictures in
            // memory are kept. Their size still counts in FMetaBlocksSize.
            if (type == 6 && !parseTags) {
                // Pictures in memory stay; the file's are only counted.
            } else {
                if (!readBody(len, &m.Data))
                    return false;
                if (type == 6) {
                    flacpicture::parse(m.Data, &m.Info, nullptr);
                    MetaBlocksCoverArts.append(m);
                } else {
                    aMetaBlockOther.append(m);
                }
            }
            FMetaBlocksSize += len + 4;
        }
        return true;
    };

    // Native FLAC: "fLaC" followed by a STREAMINFO block (type 0) of length 34.
    if (head.size() == 42 && head.startsWith("fLaC") && (uchar(head[4]) & 0x7F) == 0 &&
        tagio::be24(head.constData() + 5) == 34) {
        StreamType = fstNativeFlac;
        FHeader = head;
    } else {
        QByteArray ogg;
        if (!src.seek(prefixSize_) || !src.read(qMin<qint64>(79, src.size() - prefixSize_), &ogg))
            return kFailed;
        if (!ogg.startsWith("OggS"))
            return kNotFlac;
        // The first page holds the whole mapping packet, alone: a page that continues an
        // earlier packet, or a packet that goes on to the next page, is not a stream's
        // beginning, and reading on from it would take the comments for the mapping.
        if (ogg.size() < 79 || ogg[26] != 1 || (uchar(ogg[5]) & oggpages::kContinued) ||
            uchar(ogg[27]) < 51 || uchar(ogg[27]) == 255 ||
            ogg.mid(28, 5) != QByteArray("\x7F"
                                         "FLAC",
                                         5) ||
            ogg[33] != 1 || ogg.mid(37, 4) != "fLaC")
            return kNotOggFlac;
        StreamType = fstOggFlac;
        // The 51-byte mapping packet is one byte 0x7F, "FLAC", two version bytes, a two-byte
        // header packet count and "fLaC", followed by the 38-byte STREAMINFO block. Dropping its
        // first 9 bytes leaves the same 42 bytes a native file starts with.
        FOggFlacHeader = ogg.mid(28, 51);
        FHeader = FOggFlacHeader.mid(9);
    }
    // si points at the STREAMINFO body. The sample rate is 20 bits: for 44100 Hz (0x0AC44),
    // si[10]=0x0A, si[11]=0xC4 and the top nibble of si[12] is 4. The channel count and bits per
    // sample are stored minus one. be32 takes the low 32 bits of the sample count.
    const char* si = FHeader.constData() + 8;
    FSampleRate = int((uchar(si[10]) << 12) | (uchar(si[11]) << 4) | (uchar(si[12]) >> 4));
    FChannels = ((uchar(si[12]) >> 1) & 7) + 1;
    FBitsPerSample = (((uchar(si[12]) & 1) << 4) | (uchar(si[13]) >> 4)) + 1;
    FSamples = tagio::be32(si + 14);
    // STREAMINFO flagged as the last block means there is no room for comments. The early return
    // leaves Loaded false, so such a file cannot be saved.
    if (uchar(FHeader[4]) & 0x80)
        return kOnlyStreamInfo;

    if (StreamType == fstNativeFlac) {
        qint64 pos = prefixSize_ + 42;
        firstBlockPos_ = pos;
        while (!last && !invalidBlock_) {
            QByteArray hdr;
            if (!src.seek(pos) || !src.read(4, &hdr))
                return kFailed;
            const qint64 len = tagio::be24(hdr.constData() + 1);
            // A block that would end past the file end fails the whole load rather than being cut
            // short.
            if (pos + 4 + len > src.size())
                return kFailed;
            auto readBody = [&](qint64 n, QByteArray* out) { return src.read(n, out); };
            if (!takeBlock(hdr, nullptr, pos + 4, readBody))
                return kFailed;
            pos += 4 + len;
        }
        FAudioOffset = pos;
    } else {
        if (!src.seek(prefixSize_))
            return kFailed;
        oggpages::Page first;
        if (!dev.seek(prefixSize_) || !oggpages::readPage(dev, &first))
            return kFailed;
        // The end of the first page marks the start of the area RebuildOggFile fills in place.
        oggFirstPageEnd_ = first.offset + first.size();
        dev.seek(prefixSize_);
        oggpages::PacketReader packets(dev, first.serial, src.size());
        QByteArray packet;
        // Every packet after the mapping is one metadata block with its 4-byte header at the
        // front.
        if (!packets.next(&packet)) // the mapping packet itself
            return kFailed;
        while (!last && !invalidBlock_) {
            if (!packets.next(&packet) || packet.size() < 4)
                return kFailed;
            const QByteArray hdr = packet.left(4);
            const qint64 len = tagio::be24(hdr.constData() + 1);
            if (len > packet.size() - 4)
                return kFailed;
            auto readBody = [&](qint64 n, QByteArray* out) {
                *out = packet.mid(4, n);
                return true;
            };
            if (!takeBlock(hdr, nullptr, -1, readBody))
                return kFailed;
        }
        // The audio begins after the page that holds the last metadata packet.
        FAudioOffset = packets.lastPageEnd;
        // Muxers that cannot seek back leave the total unknown (0); the last page's granule
        // position gives it.
        if (FSamples == 0 && FFileSize - FAudioOffset >= 27) {
            const qint64 from = qMax(FAudioOffset, FFileSize - 65536);
            if (dev.seek(from)) {
                const QByteArray tail = dev.read(FFileSize - from);
                const int at = tail.lastIndexOf("OggS");
                if (at >= 0 && tail.size() - at >= 27)
                    FSamples = uint32_t(tagio::le64(tail.constData() + at + 6));
            }
        }
    }
    // Loaded means the last-block flag was reached; SaveToFile refuses to write without it.
    if (last)
        Loaded = true;
    if (!valid())
        return kNotFlac;
    FAudioSize = FFileSize - FAudioOffset;
    const double t = GetPlaytime();
    // For example, 30,000,000 audio bytes over 240 s give 30,000,000 / 1000 × 8 / 240 = 1000 kbps.
    if (t > 0)
        FBitrate = uint32_t(std::lround(double(FAudioSize) / 1000.0 * 8.0 / t));
    return kOk;
}

QString TFlacTag::ReadFrameByNameAsText(const QString& name) const {
    const int i = FrameExists(name);
    return i < 0 ? QString() : Tags[i].GetAsText();
}

// Returns the first comment whose name matches without regard to case, or -1 when none does.
int TFlacTag::FrameExists(const QString& name) const {
    for (int i = 0; i < Tags.size(); ++i)
        if (Tags[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Empty text removes only the first comment of that name. An existing comment keeps its stored
// name, while a new one takes the case given.
void TFlacTag::SetTextFrameText(const QString& name, const QString& text) {
    const int i = FrameExists(name);
    if (text.isEmpty()) {
        if (i >= 0)
            Tags.removeAt(i);
        return;
    }
    if (i >= 0) {
        Tags[i].Format = vcfText;
        Tags[i].Stream = text.toUtf8();
        return;
    }
    TVorbisComment c;
    c.Name = name;
    c.Format = vcfText;
    c.Stream = text.toUtf8();
    Tags.append(c);
}

// The picture bytes are appended to stream, not assigned. An out-of-range index resets info.
bool TFlacTag::GetCoverArt(int index, QByteArray* stream, TFlacTagCoverArtInfo* info) const {
    if (index < 0 || index >= MetaBlocksCoverArts.size()) {
        if (info)
            *info = TFlacTagCoverArtInfo();
        return false;
    }
    QByteArray data;
    TFlacTagCoverArtInfo i;
    if (!flacpicture::parse(MetaBlocksCoverArts[index].Data, &i, &data))
        return false;
    if (info)
        *info = i;
    if (stream)
        stream->append(data);
    return true;
}

// The block's data is moved out and left empty, so this suits a tag that is discarded afterwards,
// as readFlac does.
bool TFlacTag::TakeCoverArt(int index, QByteArray* stream, TFlacTagCoverArtInfo* info) {
    if (index < 0 || index >= MetaBlocksCoverArts.size())
        return false;
    QByteArray body = std::move(MetaBlocksCoverArts[index].Data);
    MetaBlocksCoverArts[index].Data = QByteArray();
    TFlacTagCoverArtInfo i;
    if (!flacpicture::take(std::move(body), &i, stream))
        return false;
    if (info)
        *info = i;
    return true;
}

// The header length is clipped to kMaxBlock, but SaveToFile still rejects a body longer than that.
bool TFlacTag::SetCoverArt(int index, const QByteArray& stream, const TFlacTagCoverArtInfo& info) {
    if (index < 0 || index >= MetaBlocksCoverArts.size())
        return false;
    TMetaData& m = MetaBlocksCoverArts[index];
    m.Data = flacpicture::build(info, stream);
    m.Header = blockHeader(6, false, uint32_t(qMin<qint64>(m.Data.size(), kMaxBlock)));
    flacpicture::parse(m.Data, &m.Info, nullptr);
    return true;
}

// With a null stream, this adds an empty block whose index is handed to SetCoverArt.
int TFlacTag::AddMetaDataCoverArt(const QByteArray* stream, qint64 length) {
    TMetaData m;
    if (stream)
        m.Data = stream->left(length);
    m.Header = blockHeader(6, false, uint32_t(m.Data.size()));
    flacpicture::parse(m.Data, &m.Info, nullptr);
    MetaBlocksCoverArts.append(m);
    return int(MetaBlocksCoverArts.size()) - 1;
}

void TFlacTag::DeleteCoverArt(int index) {
    if (index >= 0 && index < MetaBlocksCoverArts.size())
        MetaBlocksCoverArts.removeAt(index);
}

void TFlacTag::DeleteAllCoverArts() {
    for (int i = int(MetaBlocksCoverArts.size()) - 1; i >= 0; --i)
        DeleteCoverArt(i);
}

// Comments with empty values are skipped and not counted, so the count field always matches the
// entries written.
QByteArray TFlacTag::ConstructVorbisBlock() const {
    QByteArray b;
    const QByteArray vendor =
        VendorString.isEmpty() ? QByteArray(kDefaultVendor) : VendorString.toUtf8();
    tagio::putLe32(b, uint32_t(vendor.size()));
    b.append(vendor);
    QByteArray list;
    uint32_t count = 0;
    for (const TVorbisComment& c : Tags) {
        if (c.Stream.isEmpty())
            continue;
        const QByteArray entry =
            (UpperCaseFieldNamesToWrite ? c.Name.toUpper() : c.Name).toUtf8() + '=' + c.Stream;
        tagio::putLe32(list, uint32_t(entry.size()));
        list.append(entry);
        ++count;
    }
    tagio::putLe32(b, count);
    b.append(list);
    return b;
}

int TFlacTag::SaveToFile(const QString& name, bool buffered) {
    lastError_.clear();
    {
        QFile f(name);
        if (!regularfile::open(f, name))
            return kCannotOpen;
        if (GetInfo(f, buffered, false) != kOk || !Loaded)
            return kFailed;
    }
    const QByteArray vc = ConstructVorbisBlock();
    if (uint32_t(vc.size()) > kMaxBlock)
        return kFailed;
    for (const TMetaData& m : MetaBlocksCoverArts)
        if (uint32_t(m.Data.size()) > kMaxBlock)
            return kFailed;
    const int r = StreamType == fstOggFlac ? RebuildOggFile(name, vc) : RebuildFile(name, vc);
    FExists = r == kOk;
    return r;
}

int TFlacTag::RebuildFile(const QString& name, const QByteArray& vc) {
    const qint64 vcSize = vc.size();
    qint64 newKept = 0;
    for (const TMetaData& m : MetaBlocksCoverArts)
        newKept += m.Data.size() + 4;
    for (const TMetaData& m : aMetaBlockOther)
        newKept += m.Data.size() + 4;
    // The new comments must fit in the old comment body plus the old padding. Example: FTagSize
    // 500 and FPadding 4096 leave room for anything under 4596 bytes.
    const bool tooBig = vcSize >= qint64(FTagSize) + FPadding;
    const bool keptChanged = newKept != qint64(FMetaBlocksSize);
    // rebuild lays out every block again: padding that does not directly follow the comments, a
    // change in kept block size, split padding or a forced write all need it. rewrite copies the
    // whole file instead.
    const bool rebuild = FPaddingIndex != FVorbisIndex + 1 || tooBig || keptChanged ||
                         FPaddingFragments || ForceReWrite;
    bool rewrite = tooBig || keptChanged || ForceReWrite || FPaddingIndex == 0 || FVorbisIndex == 0;

    // The kept blocks in their new order: pictures first, then the others; further PADDING
    // blocks are folded into the one padding after the comments.
    QByteArray blocks;
    if (rebuild) {
        for (const TMetaData& m : MetaBlocksCoverArts)
            blocks += blockHeader(6, false, uint32_t(m.Data.size())) + m.Data;
        for (const TMetaData& m : aMetaBlockOther)
            if (m.type() != 1)
                blocks += blockHeader(m.type(), false, uint32_t(m.Data.size())) + m.Data;
    }
    const QByteArray vcBlock = blockHeader(4, false, uint32_t(vcSize)) + vc;

    // In place, the rebuilt blocks fill from the first block after STREAMINFO up to the audio.
    // Example: firstBlockPos_ 42, audio at 8234, blocks 4000, comments 1000 give padding 8234 - 42
    // - 4000 - 1000 - 4 = 3188. Otherwise the comments alone are replaced: with FTagSize 500,
    // FPadding 4096 and vcSize 700, padding becomes 3896.
    if (!rewrite) {
        QByteArray region;
        qint64 offset = 0;
        qint64 padding = 0;
        bool padLast = FPaddingLast;
        if (rebuild) {
            offset = firstBlockPos_;
            padding = FAudioOffset - firstBlockPos_ - blocks.size() - vcBlock.size() - 4;
            padLast = true;
            region = blocks + vcBlock;
        } else {
            offset = FVCOffset - 4;
            padding = qint64(FTagSize) + FPadding - vcSize;
            region = vcBlock;
        }
        // When the remaining space is negative or too long for one block, this falls back to
        // copying the whole file.
        if (padding < 0 || padding > kMaxBlock) {
            rewrite = true;
        } else {
            region += blockHeader(1, padLast, uint32_t(padding));
            // When the padding length is unchanged and nothing moved, only its header is written
            // and the old zero bytes stay.
            if (rebuild || padding != FPadding)
                region += QByteArray(padding, '\0');
            return tagio::replaceRange(name, offset, region, &lastError_) ? kOk : kCannotOpen;
        }
    }

    if (!rebuild) {
        for (const TMetaData& m : MetaBlocksCoverArts)
            blocks += blockHeader(6, false, uint32_t(m.Data.size())) + m.Data;
        for (const TMetaData& m : aMetaBlockOther)
            if (m.type() != 1)
                blocks += blockHeader(m.type(), false, uint32_t(m.Data.size())) + m.Data;
    }
    QFile in(name);
    if (!regularfile::open(in, name))
        return kNotExclusive;
    QByteArray head = FHeader;
    // The last-block flag is cleared, because more blocks follow STREAMINFO.
    head[4] = char(uchar(head[4]) & 0x7F);
    const qint64 prefix = prefixSize_;
    const qint64 audio = FAudioOffset;
    const uint32_t pad = PaddingSizeToWrite;
    // The new file is the prefix, STREAMINFO, pictures, other blocks, comments, then
    // PaddingSizeToWrite bytes of padding marked last, then the audio copied unchanged.
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            if (!in.seek(0) || !tagio::copyBytes(in, out, prefix))
                return false;
            QByteArray meta = head + blocks + vcBlock + blockHeader(1, true, pad);
            meta += QByteArray(pad, '\0');
            if (out.write(meta) != meta.size())
                return false;
            return in.seek(audio) && tagio::copyBytes(in, out, in.size() - audio);
        },
        &lastError_);
    return ok ? kOk : kCannotReplace;
}

int TFlacTag::RebuildOggFile(const QString& name, const QByteArray& vc) {
    QFile in(name);
    if (!regularfile::open(in, name) || !in.seek(prefixSize_))
        return kCannotOpen;
    oggpages::Page first;
    if (!oggpages::readPage(in, &first))
        return kFailed;
    // The old header pages: from the first page to the first audio page.
    int oldPages = 1;
    {
        oggpages::Page p;
        while (in.pos() < FAudioOffset && oggpages::readPage(in, &p))
            ++oldPages;
    }
    QList<QByteArray> packets;
    // The comments come first, right after the mapping packet, then the pictures and the other
    // blocks. PADDING blocks are dropped and replaced by one padding packet at the end.
    packets.append(blockHeader(4, false, uint32_t(vc.size())) + vc);
    for (const TMetaData& m : MetaBlocksCoverArts)
        packets.append(blockHeader(6, false, uint32_t(m.Data.size())) + m.Data);
    for (const TMetaData& m : aMetaBlockOther)
        if (m.type() != 1)
            packets.append(blockHeader(m.type(), false, uint32_t(m.Data.size())) + m.Data);
    QList<qint64> sizes;
    for (const QByteArray& p : packets)
        sizes.append(p.size());
    // A placeholder for the padding packet: its 4-byte header plus the padding tried.
    sizes.append(4);

    const qint64 oldArea = FAudioOffset - oggFirstPageEnd_;
    qint64 padding = -1;
    // Looks for the smallest padding whose layout fills exactly the old header area on the same
    // number of pages. The search stops once the layout is larger than the area.
    for (qint64 pad = 0; pad <= PaddingSizeToWrite; ++pad) {
        sizes.back() = 4 + pad;
        int pages = 0;
        const qint64 size = oggpages::layoutSizeOf(sizes, true, &pages);
        if (size > oldArea)
            break;
        if (size == oldArea && pages + 1 == oldPages) {
            padding = pad;
            break;
        }
    }
    const bool inPlace = padding >= 0;
    // No exact fit found: default padding, with the audio pages copied and renumbered.
    if (!inPlace)
        padding = PaddingSizeToWrite;
    packets.append(blockHeader(1, true, uint32_t(padding)) + QByteArray(padding, '\0'));

    QByteArray mapping = FOggFlacHeader;
    // Bytes 7 and 8 of the mapping are the big-endian count of header packets after it. Byte 13 is
    // the STREAMINFO header, whose last flag is cleared.
    mapping[7] = char((packets.size() >> 8) & 0xFF);
    mapping[8] = char(packets.size() & 0xFF);
    mapping[13] = char(uchar(mapping[13]) & 0x7F);
    oggpages::Page firstNew = first;
    firstNew.lacing = QByteArray(1, char(mapping.size()));
    firstNew.data = mapping;
    QByteArray headerPages = firstNew.toBytes();
    const QList<oggpages::Page> pages = oggpages::layoutPackets(packets, first, 1, true);
    for (const oggpages::Page& p : pages)
        headerPages += p.toBytes();

    if (inPlace) {
        // An in-place write must cover exactly the old header bytes, or the audio pages would be
        // overwritten.
        if (headerPages.size() != FAudioOffset - prefixSize_)
            return kFailed;
        return tagio::replaceRange(name, prefixSize_, headerPages, &lastError_) ? kOk : kCannotOpen;
    }
    const qint64 prefix = prefixSize_;
    const qint64 audio = FAudioOffset;
    const uint32_t serial = first.serial;
    // The audio pages are numbered on after the new header pages: the first page plus every
    // laid-out page.
    const uint32_t nextSeq = uint32_t(pages.size()) + 1;
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            if (!in.seek(0) || !tagio::copyBytes(in, out, prefix))
                return false;
            if (out.write(headerPages) != headerPages.size())
                return false;
            return in.seek(audio) && oggpages::copyPagesRenumbered(in, out, serial, nextSeq);
        },
        &lastError_);
    return ok ? kOk : kCannotReplace;
}
