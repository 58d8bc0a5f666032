// What the position timer does for the spectrum on each tick: the 4096-point transform of
// the playing stream into FFTData and one frame drawn from it.
#pragma once

#include "audio/bass.h"
#include "sound/Spectrum.h"

#include <array>

class SpectrumFeed {
public:
    // A playing channel: new data and, when a spectrum is shown, one frame. True when a frame
    // was drawn (the window then shows it).
    bool tick(DWORD channel, TSpectrum* spectrum);
    // Magnitudes from elsewhere (a recording): they become FFTData and one frame is drawn.
    bool show(const float* magnitudes, size_t count, TSpectrum* spectrum);
    // Stopping or pausing: one more frame from the last data.
    bool lastFrame(TSpectrum* spectrum);
    const float* FFTData() const { return data_.data(); }

private:
    std::array<float, TSpectrum::kFftValues> data_{};
};
