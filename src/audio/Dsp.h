// Signal processing of the layer: the peaking equalizer, the FFT magnitudes and peak levels.
#pragma once

#include "audio/bass.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

// One effect holding up to kMaxBands peaking bands (biquads), each on all or one channel.
// Parameters are handed over without a lock: any thread may set or read a band while the
// mixing thread filters; the filter picks the change up at its next block.
class PeakEq {
public:
    static constexpr int kMaxBands = 256;

    // Sets or adds the band p.lBand; false for a band index out of range or bad values.
    bool setBand(const BASS_BFX_PEAKEQ& p);
    bool getBand(BASS_BFX_PEAKEQ& p) const;
    // Filters interleaved float frames in place (one thread at a time).
    void process(float* data, int64_t frames, int channels, int rate);

private:
    // What the control side writes: one slot per band, published by bumping generation_.
    struct Slot {
        std::atomic<bool> used{false};
        std::atomic<float> bandwidth{0}, q{0}, center{0}, gain{0};
        std::atomic<int> channel{BASS_BFX_CHANALL};
    };
    // What the filtering side keeps.
    struct Band {
        BASS_BFX_PEAKEQ params{};
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        bool identity = true;
        std::vector<double> z1, z2; // per channel state
    };
    static void design(Band& b, int rate);
    static void processStereo(Band& b, float* data, int64_t frames);
    bool processStereoCascade(float* data, int64_t frames);
    void takeParameters(int rate);

    std::array<Slot, kMaxBands> slots_;
    std::atomic<int> count_{0};
    std::atomic<uint32_t> generation_{0};
    uint32_t seen_ = 0;
    int designedRate_ = 0;
    std::vector<Band> bands_;
};

// Magnitudes of a Hann-windowed FFT of `n` mono samples (n a power of two); writes n/2 values,
// scaled so that a full-scale sine gives about 1 in its bin.
void fftMagnitudes(const float* mono, int n, float* out);

// Peak of each of the first two channels over interleaved frames, as 0..32768.
uint32_t peakLevel(const float* data, int64_t frames, int channels);

} // namespace audio
