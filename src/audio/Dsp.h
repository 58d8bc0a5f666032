// Signal processing of the layer: the peaking equalizer, the FFT magnitudes and peak levels.
#pragma once

#include "audio/bass.h"

#include <cstdint>
#include <vector>

namespace audio {

// One effect holding any number of peaking bands (biquads), each on all or one channel.
class PeakEq {
public:
    // Sets or adds the band p.lBand; false for a negative band index or bad values.
    bool setBand(const BASS_BFX_PEAKEQ& p);
    bool getBand(BASS_BFX_PEAKEQ& p) const;
    // Filters interleaved float frames in place.
    void process(float* data, int64_t frames, int channels, int rate);

private:
    struct Band {
        BASS_BFX_PEAKEQ params{};
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        int designedRate = 0;
        std::vector<double> z1, z2; // per channel state
    };
    static void design(Band& b, int rate);
    std::vector<Band> bands_;
};

// Magnitudes of a Hann-windowed FFT of `n` mono samples (n a power of two); writes n/2 values,
// scaled so that a full-scale sine gives about 1 in its bin.
void fftMagnitudes(const float* mono, int n, float* out);

// Peak of each of the first two channels over interleaved frames, as 0..32768.
uint32_t peakLevel(const float* data, int64_t frames, int channels);

} // namespace audio
