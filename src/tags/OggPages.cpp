/*
 * Reads, writes and re-lays Ogg pages for the comment-header code. readPage parses one page,
 * PacketReader joins the segments of one serial's pages into whole packets, and layoutPackets
 * splits new header packets into pages, whose byte total layoutSizeOf predicts without building
 * them. toBytes and renumber recompute the checksum with crc, which rewritten pages and
 * copyPagesRenumbered need once sequence numbers change.
 */
#include "tags/OggPages.h"

#include "tags/TagIo.h"

#include <QIODevice>
#include <array>

namespace oggpages {

namespace {

// Built once on first use. Entry i is the CRC of byte i shifted into the top of the register and
// processed most significant bit first, so crc can consume one byte per lookup.
const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

void putLe32At(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

} // namespace

// c is the running value, so a checksum can be carried on over several pieces. The top byte of c,
// combined with the next input byte, picks the table entry.
uint32_t crc(const char* data, qint64 n, uint32_t c) {
    const auto& t = crcTable();
    auto p = reinterpret_cast<const unsigned char*>(data);
    for (qint64 i = 0; i < n; ++i)
        c = (c << 8) ^ t[((c >> 24) ^ p[i]) & 0xFF];
    return c;
}

// The checksum at offset 22 is written as zero first, because the Ogg checksum covers the whole
// page with that field zeroed; the result is then patched in. The segment count is a single byte,
// so lacing must hold at most 255 entries.
QByteArray Page::toBytes() const {
    QByteArray b("OggS", 4);
    b.append(char(version)).append(char(flags));
    tagio::putLe64(b, uint64_t(granule));
    tagio::putLe32(b, serial);
    tagio::putLe32(b, sequence);
    tagio::putLe32(b, 0);
    b.append(char(lacing.size()));
    b.append(lacing).append(data);
    putLe32At(b, 22, crc(b.constData(), b.size()));
    return b;
}

// The 27-byte header holds the version at 4, flags at 5, granule at 6, serial at 14, sequence at
// 18, checksum at 22 and segment count at 26. The stored checksum is kept but not verified.
bool readPage(QIODevice& dev, Page* page) {
    const qint64 at = dev.pos();
    char h[27];
    if (dev.read(h, 27) != 27 || memcmp(h, "OggS", 4) != 0)
        return false;
    page->offset = at;
    page->version = uint8_t(h[4]);
    page->flags = uint8_t(h[5]);
    page->granule = int64_t(tagio::le64(h + 6));
    page->serial = tagio::le32(h + 14);
    page->sequence = tagio::le32(h + 18);
    page->checksum = tagio::le32(h + 22);
    // Both reads are bounded (255 lacing values of at most 255 each), so they need no
    // check against the file size, which would cost a system call per page.
    const int segments = uchar(h[26]);
    page->lacing.resize(segments);
    if (dev.read(page->lacing.data(), segments) != segments)
        return false;
    qint64 len = 0;
    for (char c : page->lacing)
        len += uchar(c);
    page->data.resize(len);
    return dev.read(page->data.data(), len) == len;
}

void renumber(QByteArray& b, uint32_t sequence) {
    putLe32At(b, 18, sequence);
    // The old checksum is part of the bytes being summed, so it must be zeroed before recomputing.
    putLe32At(b, 22, 0);
    putLe32At(b, 22, crc(b.constData(), b.size()));
}

QList<Page> layoutPackets(const QList<QByteArray>& packets, const Page& templ,
                          uint32_t firstSequence, bool freshPagePerPacket) {
    QList<Page> pages;
    Page cur;
    bool open = false;
    auto startPage = [&](bool continued) {
        cur = Page();
        cur.version = templ.version;
        cur.serial = templ.serial;
        cur.flags = continued ? kContinued : 0;
        open = true;
    };
    auto closePage = [&] {
        if (!open)
            return;
        cur.sequence = firstSequence + uint32_t(pages.size());
        pages.append(cur);
        open = false;
    };
    // Example: a first packet of 5000 bytes fills one page of 17 segments holding 4335 bytes. A
    // continued page then takes segments 255, 255 and 155 for the remaining 665 bytes.
    constexpr int kChunk = 17 * 255;
    for (int pi = 0; pi < packets.size(); ++pi) {
        const QByteArray& p = packets[pi];
        qint64 pos = 0;
        bool continued = false;
        // Only a packet that starts on a fresh page is chunked. Without freshPagePerPacket, later
        // packets append to the open page and are split only by the 255-segment limit.
        if (freshPagePerPacket || pi == 0) {
            closePage();
            while (p.size() - pos > kChunk) {
                startPage(continued);
                cur.lacing = QByteArray(17, char(255));
                cur.data = p.mid(pos, kChunk);
                pos += kChunk;
                continued = true;
                closePage();
            }
        }
        if (!open)
            startPage(continued);
        // The remaining segments: full ones of 255, then the final one (0 when the packet
        // length is a multiple of 255).
        while (true) {
            const qint64 left = p.size() - pos;
            if (cur.lacing.size() == 255) {
                closePage();
                startPage(true);
            }
            // A packet of exactly 765 bytes gives segments 255, 255, 255 and a final 0, the zero
            // marking where the packet ends.
            const int seg = int(qMin<qint64>(left, 255));
            cur.lacing.append(char(seg));
            cur.data.append(p.constData() + pos, seg);
            pos += seg;
            if (seg < 255)
                break;
        }
    }
    closePage();
    return pages;
}

qint64 layoutSize(const QList<Page>& pages) {
    qint64 n = 0;
    for (const Page& p : pages)
        n += p.size();
    return n;
}

// Counts the same pages layoutPackets builds. Each page costs 27 header bytes plus one per
// segment, and every packet's bytes are added whole.
qint64 layoutSizeOf(const QList<qint64>& sizes, bool fresh, int* pageCount) {
    qint64 total = 0;
    int pages = 0;
    int segs = -1; // -1: no page open
    auto closePage = [&] {
        if (segs >= 0) {
            total += 27 + segs;
            ++pages;
            segs = -1;
        }
    };
    constexpr qint64 kChunk = 17 * 255;
    for (int pi = 0; pi < sizes.size(); ++pi) {
        qint64 left = sizes[pi];
        total += left;
        if (fresh || pi == 0) {
            closePage();
            while (left > kChunk) {
                total += 27 + 17;
                ++pages;
                left -= kChunk;
            }
        }
        if (segs < 0)
            segs = 0;
        // A packet's tail needs left/255 + 1 segments: 665 bytes need 3 and 765 need 4, matching
        // the final zero segment layoutPackets writes.
        qint64 need = left / 255 + 1;
        while (need > 0) {
            if (segs == 255) {
                closePage();
                segs = 0;
            }
            const qint64 take = qMin<qint64>(need, 255 - segs);
            segs += int(take);
            need -= take;
        }
    }
    closePage();
    if (pageCount)
        *pageCount = pages;
    return total;
}

bool copyPagesRenumbered(QIODevice& in, QIODevice& out, uint32_t serial, uint32_t seq) {
    Page page;
    while (!in.atEnd()) {
        const qint64 at = in.pos();
        // Bytes that do not parse as a page end the walk, and the rest of the input goes out
        // verbatim.
        if (!readPage(in, &page)) {
            in.seek(at);
            return tagio::copyBytes(in, out, in.size() - at);
        }
        // A chained file's next link may reuse the serial; it starts its own numbering, and
        // from there on nothing is ours to renumber.
        if (page.serial == serial && (page.flags & kFirst))
            return in.seek(at) && tagio::copyBytes(in, out, in.size() - at);
        if (page.serial == serial)
            page.sequence = seq++;
        const QByteArray bytes =
            page.serial == serial ? page.toBytes() : (in.seek(at), in.read(page.size()));
        if (out.write(bytes) != bytes.size())
            return false;
        // Nothing after the stream's last page is renumbered; the remainder is copied in one go.
        if (page.serial == serial && (page.flags & kLast))
            return tagio::copyBytes(in, out, in.size() - in.pos());
    }
    return true;
}

PacketReader::PacketReader(QIODevice& dev, uint32_t serial, qint64 limitBytes)
    : dev_(dev), serial_(serial), limit_(limitBytes) {}

void PacketReader::startWith(const Page& page) {
    page_ = page;
    seeded_ = true;
}

// A seeded page is consumed first without a read. It still counts in pagesRead, and in
// foreignPages when its serial differs.
bool PacketReader::nextPage() {
    if (seeded_)
        seeded_ = false;
    else if (!readPage(dev_, &page_))
        return false;
    ++pagesRead;
    if (page_.serial != serial_)
        ++foreignPages;
    return true;
}

bool PacketReader::next(QByteArray* packet) {
    packet->clear();
    while (true) {
        if (!havePage_ || seg_ >= page_.lacing.size()) {
            // Pages of other logical streams (multiplexed files) are passed over.
            do {
                if (!nextPage())
                    return false;
            } while (page_.serial != serial_);
            havePage_ = true;
            seg_ = 0;
            dataPos_ = 0;
            if (packet->isEmpty() && (page_.flags & kContinued)) {
                // A continuation with no packet started: skip the stray piece.
                while (seg_ < page_.lacing.size()) {
                    const int s = uchar(page_.lacing[seg_++]);
                    dataPos_ += s;
                    if (s < 255)
                        break;
                }
                continue;
            }
        }
        // The run of segments of this packet on this page goes in with one append.
        qint64 run = 0;
        bool ends = false;
        while (seg_ < page_.lacing.size() && !ends) {
            const int s = uchar(page_.lacing[seg_++]);
            run += s;
            ends = s < 255;
        }
        // The limit is checked before the append, so a packet is never grown in memory beyond it.
        if (packet->size() + run > limit_)
            return false;
        packet->append(page_.data.constData() + dataPos_, run);
        dataPos_ += run;
        if (ends) {
            // Set only when a packet completes, so it marks the end of the page holding that
            // packet's last segment.
            lastPageEnd = page_.offset + page_.size();
            return true;
        }
    }
}

} // namespace oggpages
