/*
 * Finds the first MPEG audio frame in a file or stream and derives its format, bitrate, frame
 * count and duration into the TMpegInfo fields. The scan reads the source in windows at given
 * positions, reusing one buffer. Each candidate header is decoded and bounds-checked. It is
 * accepted when its frame holds a Xing, Info or VBRI header, or when two further sync patterns
 * follow it. Fvalid is cleared first and set only when a frame is accepted.
 */
#include "tags/MpegInfo.h"

#include "base/RegularFile.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace {

// [version 1..3][layer 1..3][bitrate index], kbit/s.
const uint16_t MPEG_BIT_RATES[4][4][16] = {
    {},
    {{},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Indexed by version, then by the two sample-rate bits. Index 3 is reserved and gives 0, which
// GetFramelength turns into -2.
const uint32_t sample_rates[4][4] = {
    {}, {44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

// Layer 1 gives 384, layer 2 and MPEG-1 layer 3 give 1152, and MPEG-2/2.5 layer 3 gives 576.
int samplesPerFrame(int version, int layer) {
    if (layer == 1)
        return 384;
    if (layer == 2 || version == 1)
        return 1152;
    return 576;
}

// Big-endian read; callers make sure four bytes are available.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Bytes read at a time; larger than any frame a valid header can describe (2,881 bytes at
// most). The first frame usually follows at once, so the first read is small; later ones,
// which skip whatever lies before the audio, are larger.
constexpr qint64 kFirstWindow = 4 * 1024;
constexpr qint64 kWindow = 32 * 1024;

} // namespace

// Length in bytes including the header. For example, MPEG-1 layer 3 at 128 kbit/s and 44100 Hz
// without padding gives 144000*128/44100 = 417. Layer 1 counts 4-byte slots, so its padding adds 4
// bytes.
int GetFramelength(int version, int layer, int bitrate, int samplerate, bool padding) {
    if (samplerate == 0)
        return -2;
    const int pad = padding ? 1 : 0;
    if (layer == 1)
        return (12000 * bitrate / samplerate + pad) * 4;
    if (layer == 2 || version == 1)
        return 144000 * bitrate / samplerate + pad;
    return 72000 * bitrate / samplerate + pad;
}

// h.valid becomes true only after every check passes; each early return hands back a header the
// caller skips. Version bits 00, 01, 10 and 11 map to 3, 0 (reserved), 2 and 1; layer bits map to
// 4 minus their value, so 00 gives the reserved 4.
TMpegHeader GetValidatedHeader(const unsigned char* p) {
    TMpegHeader h;
    if (p[0] != 0xFF || p[1] < 0xE0)
        return h;
    static const uint8_t versions[4] = {3, 0, 2, 1};
    h.version = versions[(p[1] >> 3) & 3];
    h.layer = uint8_t(4 - ((p[1] >> 1) & 3));
    h.protection = (p[1] & 1) == 0;
    if (h.version == 0 || h.layer == 4)
        return h;
    const int bitrateIndex = p[2] >> 4;
    // Index 0 passes this test, but its table entry is 0, so it is rejected just below.
    if (bitrateIndex == 15)
        return h;
    h.bitrate = MPEG_BIT_RATES[h.version][h.layer][bitrateIndex];
    if (h.bitrate == 0)
        return h;
    h.samplerate = sample_rates[h.version][(p[2] >> 2) & 3];
    h.padding = (p[2] >> 1) & 1;
    h.channelmode = p[3] >> 6;
    h.extension = (p[3] >> 4) & 3;
    h.copyright = (p[3] >> 3) & 1;
    h.original = (p[3] >> 2) & 1;
    h.emphasis = p[3] & 3;
    // Layer 2 forbids these bitrates in stereo modes, and the high ones in mono.
    if (h.layer == 2) {
        const bool mono = h.channelmode == 3;
        const uint32_t b = h.bitrate;
        if (!mono && (b == 32 || b == 48 || b == 56 || b == 80))
            return h;
        if (mono && (b == 224 || b == 256 || b == 320 || b == 384))
            return h;
    }
    const int len =
        GetFramelength(h.version, h.layer, int(h.bitrate), int(h.samplerate), h.padding);
    // Only a reserved sample rate reaches this; the length is then marked 65535 and the header
    // stays invalid.
    if (len < 1) {
        h.framelength = 65535;
        return h;
    }
    h.framelength = uint16_t(len);
    h.valid = true;
    return h;
}

// The tag sits after the 4-byte header and the side information, whose size depends on version and
// mono. The 12 bytes checked hold the tag, the flags and the frame count, which is present when
// bit 0 of the last flag byte is set.
TXingHeader GetXingHeader(const TMpegHeader& h, const unsigned char* frame, qint64 avail) {
    TXingHeader x;
    const bool mono = h.channelmode == 3;
    const qint64 off = h.version == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    if (off + 12 > avail)
        return x;
    x.constant = std::memcmp(frame + off, "Info", 4) == 0;
    if (!x.constant && std::memcmp(frame + off, "Xing", 4) != 0)
        return x;
    x.Frames = (frame[off + 7] & 1) ? be32(frame + off + 8) : 0;
    x.Size = h.framelength;
    x.valid = true;
    return x;
}

// The VBRI tag has a fixed offset of 36, with its frame count at 50.
TXingHeader GetVBRIHeader(const TMpegHeader& h, const unsigned char* frame, qint64 avail) {
    TXingHeader x;
    if (avail < 54 || std::memcmp(frame + 36, "VBRI", 4) != 0)
        return x;
    x.Frames = be32(frame + 50);
    x.Size = h.framelength;
    x.valid = true;
    return x;
}

TMP3Error TMpegInfo::LoadFromFile(const QString& name) {
    if (!QFileInfo(name).isFile())
        return MP3ERR_NoFile;
    QFile f(name);
    if (!regularfile::open(f, name))
        return MP3ERR_FOpenR;
    return LoadFromStream(f);
}

TMP3Error TMpegInfo::LoadFromStream(QIODevice& s) {
    tagio::PositionalReader reader(s);
    return LoadFromStream(reader, s.pos());
}

TMP3Error TMpegInfo::LoadFromStream(tagio::PositionalReader& s, qint64 start) {
    Fvalid = false;
    FfirstHeaderPosition = -1;
    FFilesize = s.size();
    QByteArray buf;
    qint64 bufStart = start;
    buf.resize(kWindow);
    // Resizing to kWindow first keeps one allocation for every read; the buffer is then cut to the
    // bytes actually read, or to empty on a failed read, which ends the scan.
    auto fill = [&](qint64 from, qint64 window) {
        bufStart = from;
        buf.resize(kWindow); // keeps the allocation
        const qint64 n = s.readSomeAt(from, buf.data(), window);
        buf.resize(qMax<qint64>(n, 0));
    };
    fill(start, kFirstWindow);
    // A header needs four bytes, so p stops three bytes before the end.
    for (qint64 p = start; p + 3 < FFilesize; ++p) {
        if (p + 4 > bufStart + buf.size())
            fill(p, kWindow);
        qint64 avail = bufStart + buf.size() - p;
        if (avail < 4)
            break;
        const auto* b = reinterpret_cast<const unsigned char*>(buf.constData()) + (p - bufStart);
        if (b[0] != 0xFF) {
            // No header can start before the next 0xFF byte; cover pictures are skipped fast.
            const void* hit = std::memchr(b, 0xFF, size_t(avail - 3));
            // The minus 1 offsets the loop's ++p. When no 0xFF is found, p lands on the last 3
            // bytes, which the next refill re-examines. For example, p=100 with avail=50 continues
            // at 147 with a fresh window.
            p = (hit ? p + (static_cast<const unsigned char*>(hit) - b) : p + avail - 3) - 1;
            continue;
        }
        if (b[1] < 0xE0)
            continue;
        const TMpegHeader h = GetValidatedHeader(b);
        // The frame plus the next header's 4 bytes must lie inside the file.
        if (!h.valid || p + h.framelength + 4 > FFilesize)
            continue;
        // The refill starts at p. If the window is still too short, from a short read, the
        // candidate is dropped.
        if (h.framelength + 4 > avail) {
            // The candidate frame and the next header must be in memory together.
            fill(p, kWindow);
            avail = buf.size();
            b = reinterpret_cast<const unsigned char*>(buf.constData());
            if (h.framelength + 4 > avail)
                continue;
        }
        const qint64 frameAvail = h.framelength + 4;
        TXingHeader x = GetXingHeader(h, b, frameAvail);
        bool vbri = false;
        if (!x.valid) {
            x = GetVBRIHeader(h, b, frameAvail);
            vbri = x.valid;
        }
        // Without a VBRI tag, the frame after this one must also be valid, and a third sync must
        // follow it. Those two bytes are read straight from the source when they lie outside the
        // window.
        TMpegHeader next;
        if (!vbri) {
            next = GetValidatedHeader(b + h.framelength);
            if (!next.valid)
                continue;
            const qint64 third = p + h.framelength + next.framelength;
            if (third + 2 > FFilesize)
                continue;
            unsigned char sync[2];
            if (third + 2 <= bufStart + buf.size()) {
                std::memcpy(sync, buf.constData() + (third - bufStart), 2);
            } else {
                if (s.readSomeAt(third, reinterpret_cast<char*>(sync), 2) != 2)
                    continue;
            }
            if (sync[0] != 0xFF || sync[1] < 0xE0)
                continue;
        }
        Fversion = h.version;
        Flayer = h.layer;
        Fprotection = h.protection;
        Fsamplerate = int(h.samplerate);
        Fchannelmode = h.channelmode;
        Fextension = h.extension;
        Fcopyright = h.copyright;
        Foriginal = h.original;
        Femphasis = h.emphasis;
        const qint64 audio = FFilesize - p;
        // Without a count, for example, frames are payload divided by the second frame's length,
        // and the duration is payload*8/(bitrate*1000).
        if (x.valid && x.constant) {
            // Encoders give the Info frame whatever bitrate holds the header, often not the
            // music's: the rate comes from the frame after it, the length from the count.
            const qint64 payload = audio - x.Size;
            Fbitrate = uint16_t(next.bitrate);
            Fvbr = false;
            Fframes = x.Frames > 0 ? x.Frames : uint32_t(payload / next.framelength);
            FexactDuration = x.Frames > 0 ? double(x.Frames) * samplesPerFrame(h.version, h.layer) /
                                                double(h.samplerate)
                                          : double(payload) * 8 / (double(next.bitrate) * 1000);
            Fdauer = uint32_t(FexactDuration);
        } else if (!x.valid) {
            Fframes = uint32_t(audio / h.framelength);
            Fbitrate = uint16_t(h.bitrate);
            Fvbr = false;
            Fdauer = uint32_t(audio * 8 / (qint64(h.bitrate) * 1000));
            FexactDuration = double(audio) * 8 / (double(h.bitrate) * 1000);
        } else {
            const qint64 payload = audio - x.Size;
            const int c = h.version == 1 ? 144 : 72;
            // A tag without a count or payload ends the load with Fvalid still false, though the
            // format fields above are already set.
            if (x.Frames == 0 || payload <= 0)
                return MP3ERR_FOpenR;
            const double rate =
                std::floor((h.samplerate / 1000.0) * double(payload) / (double(x.Frames) * c));
            if (rate < 1)
                return MP3ERR_FOpenR;
            Fbitrate = uint16_t(qMin(rate, 65535.0));
            Fvbr = true;
            Fdauer = uint32_t(payload * 8 / (qint64(Fbitrate) * 1000));
            Fframes = x.Frames;
            FexactDuration =
                double(x.Frames) * samplesPerFrame(h.version, h.layer) / double(h.samplerate);
        }
        Fvalid = true;
        FfirstHeaderPosition = p;
        return MP3ERR_None;
    }
    // Reached when no candidate passed before the end of the file, or when a read came back too
    // short.
    return MPEGERR_NoFrame;
}
