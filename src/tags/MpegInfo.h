// MPEG audio information: finds the first real audio frame of a file and derives playing
// time, bitrate and the VBR flag from it and from a Xing, Info or VBRI header. Read-only.
#pragma once

#include "tags/Mp3Error.h"

#include <QString>
#include <cstdint>

class QIODevice;
namespace tagio {
class PositionalReader;
}

struct TMpegHeader {
    uint8_t version = 0; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 reserved
    uint8_t layer = 0;   // 1..3, 4 reserved
    bool protection = false;
    uint32_t bitrate = 0; // kbit/s
    uint32_t samplerate = 0;
    uint8_t channelmode = 0;
    uint8_t extension = 0;
    bool copyright = false;
    bool original = false;
    uint8_t emphasis = 0;
    bool padding = false;
    uint16_t framelength = 0;
    bool valid = false;
};

struct TXingHeader {
    uint32_t Frames = 0;
    uint32_t Size = 0; // length of the frame that carries the header
    bool valid = false;
    // Marked "Info": the encoder's header of a constant-bitrate file.
    bool constant = false;
};

// Frame length in bytes; -2 for a sample rate of 0.
int GetFramelength(int version, int layer, int bitrate, int samplerate, bool padding);
// Validates the 4 header bytes at p (the caller guarantees 4 readable bytes).
TMpegHeader GetValidatedHeader(const unsigned char* p);
// Looks for the headers inside the candidate frame; avail = bytes readable from frame.
TXingHeader GetXingHeader(const TMpegHeader& h, const unsigned char* frame, qint64 avail);
TXingHeader GetVBRIHeader(const TMpegHeader& h, const unsigned char* frame, qint64 avail);

class TMpegInfo {
public:
    TMP3Error LoadFromFile(const QString& name);
    // Analyses from the device's current position.
    TMP3Error LoadFromStream(QIODevice& stream);
    // Analyses from start, reading through the reader.
    TMP3Error LoadFromStream(tagio::PositionalReader& reader, qint64 start);

    qint64 Filesize() const { return FFilesize; }
    int Version() const { return Fversion; }
    int Layer() const { return Flayer; }
    bool Protection() const { return Fprotection; }
    uint16_t Bitrate() const { return Fbitrate; }
    int Samplerate() const { return Fsamplerate; }
    uint8_t Channelmode() const { return Fchannelmode; }
    uint8_t Extension() const { return Fextension; }
    bool Copyright() const { return Fcopyright; }
    bool Original() const { return Foriginal; }
    uint8_t Emphasis() const { return Femphasis; }
    uint32_t Frames() const { return Fframes; }
    uint32_t Dauer() const { return Fdauer; }
    bool Vbr() const { return Fvbr; }
    bool Valid() const { return Fvalid; }
    qint64 FirstHeaderPosition() const { return FfirstHeaderPosition; }
    // Playing time in seconds without the rounding to whole seconds: frames times samples
    // per frame when a Xing, Info or VBRI header counts them, else audio bytes over the
    // bitrate.
    double ExactDuration() const { return FexactDuration; }

private:
    qint64 FFilesize = 0;
    int Fversion = 0;
    int Flayer = 0;
    bool Fprotection = false;
    uint16_t Fbitrate = 0;
    int Fsamplerate = 0;
    uint8_t Fchannelmode = 0;
    uint8_t Fextension = 0;
    bool Fcopyright = false;
    bool Foriginal = false;
    uint8_t Femphasis = 0;
    uint32_t Fframes = 0;
    uint32_t Fdauer = 0;
    bool Fvbr = false;
    bool Fvalid = false;
    qint64 FfirstHeaderPosition = 0;
    double FexactDuration = 0;
};
