// Ogg pages as the FLAC and the Vorbis/Opus comment units need them: reading one page with
// bounded sizes, the page checksum, and laying header packets out into fresh pages.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

class QIODevice;

namespace oggpages {

// The Ogg CRC-32: polynomial 0x04C11DB7, initial value 0, no reflection, no final XOR.
uint32_t crc(const char* data, qint64 n, uint32_t start = 0);

enum : uint8_t { kContinued = 1, kFirst = 2, kLast = 4 };

struct Page {
    uint8_t version = 0;
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint32_t checksum = 0; // as read
    QByteArray lacing;
    QByteArray data;
    qint64 offset = -1; // file offset of "OggS" when read

    qint64 size() const { return 27 + lacing.size() + data.size(); }
    // True when the last packet on the page goes on in the next page.
    bool endsOpen() const { return !lacing.isEmpty() && uchar(lacing.back()) == 255; }
    // The page with its checksum computed over the current fields.
    QByteArray toBytes() const;
};

// Reads the page at the device's position; false (position unspecified) when there is no
// "OggS" there or the page is cut short. A page is at most 65,307 bytes, so nothing large
// is ever allocated.
bool readPage(QIODevice& dev, Page* page);

// Sets a serialized page's sequence number and recomputes its checksum.
void renumber(QByteArray& pageBytes, uint32_t sequence);

// Packets of a header, split into Ogg segments and laid into pages. The first packet fills
// pages of 17 full segments while more than 4335 of its bytes remain; its rest and every
// following packet share the next page, which is closed when it reaches 255 segments.
// With freshPagePerPacket every packet starts on a new page instead.
QList<Page> layoutPackets(const QList<QByteArray>& packets, const Page& templ,
                          uint32_t firstSequence, bool freshPagePerPacket = false);
qint64 layoutSize(const QList<Page>& pages);
// The size layoutPackets would produce for packets of these lengths, without building pages.
qint64 layoutSizeOf(const QList<qint64>& packetSizes, bool freshPagePerPacket, int* pageCount);

// Copies every page from the input's position to its end. Pages of the given serial get
// consecutive sequence numbers from firstSequence and new checksums up to the end of that
// logical stream (its last page, or a page starting a new link of a chained file); pages of
// other streams and everything after that end are copied unchanged. Bytes that are no Ogg
// page are copied as they are.
bool copyPagesRenumbered(QIODevice& in, QIODevice& out, uint32_t serial, uint32_t firstSequence);

// A packet reassembled from the pages of one logical stream.
struct PacketReader {
    explicit PacketReader(QIODevice& dev, uint32_t serial, qint64 limitBytes);
    // Makes a page already read the first one, the device standing right after it; saves
    // seeking back, which costs a buffered device its buffer.
    void startWith(const Page& page);
    // Next complete packet; false at the end of the data or when the packet would exceed
    // the limit. lastPageEnd is the file offset after the page the packet ended on.
    bool next(QByteArray* packet);
    qint64 lastPageEnd = -1;
    int pagesRead = 0;
    int foreignPages = 0; // pages of other logical streams passed over

private:
    bool nextPage();

    QIODevice& dev_;
    uint32_t serial_;
    qint64 limit_;
    Page page_;
    int seg_ = 0;
    qint64 dataPos_ = 0;
    bool havePage_ = false;
    bool seeded_ = false;
};

} // namespace oggpages
