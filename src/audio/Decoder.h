// A source of interleaved float samples with a known length and sample-exact seeking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace audio {

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Total frames of the decoded stream: the best known so far, which may be the container's
    // estimate until a background measurement has the exact count.
    virtual int64_t lengthFrames() const = 0;
    virtual bool lengthIsExact() const { return true; }
    // Blocks until the exact length (and whatever else the measurement learns) is known.
    virtual void waitForExactLength() {}
    // Whether a seek to this frame would first wait for the background scan, and that wait
    // alone. Both are safe on any thread while another one reads: a seek can wait without
    // holding the stream.
    virtual bool seekWouldWait(int64_t /*frame*/) const { return false; }
    virtual void waitUntilSeekable(int64_t /*frame*/) const {}
    // Reads up to `frames` frames; returns the frames written, 0 at the end.
    virtual int64_t read(float* out, int64_t frames) = 0;
    // Moves so that the next read starts at exactly this frame.
    virtual bool seek(int64_t frame) = 0;
    virtual int64_t position() const = 0;
};

// How a file decoder will be read.
struct DecoderUse {
    // Read once from start to end (the waveform scan): the codec may decode several frames
    // at once on threads of its own, at the cost of latency nobody hears.
    bool onePass = false;
    // Measure the exact length in the background (a one-pass reader that does not ask for
    // the length skips this second reading of the file).
    bool measureLength = true;
};

// Opens a file with FFmpeg. On failure returns null and sets `error` to a BASS_ERROR_* code.
std::unique_ptr<Decoder> openFfmpegDecoder(const std::string& path, int& error,
                                           DecoderUse use = {});
// Seeks so far, in every title, that had to decode from the start of the file: a target
// near the start, or a file without timestamps or packet marks to find a place by.
int64_t seekRestartCount();
// Opens a MIDI file with FluidSynth and the General-MIDI soundfont; null when MIDI is not built.
std::unique_ptr<Decoder> openMidiDecoder(const std::string& path, int rate, int& error);

// Opens a CD track file ("<device>/TrackNN.cda") as a decoder. The CD subsystem, which sits
// above this layer, installs it; without it CD tracks cannot be opened.
using CdTrackOpener = std::unique_ptr<Decoder> (*)(const std::string& trackFile, int& error);
void setCdTrackOpener(CdTrackOpener opener);

} // namespace audio
