#include "sound/SpectrumFeed.h"

#include <algorithm>

bool SpectrumFeed::tick(DWORD channel, TSpectrum* spectrum) {
    // With the spectrum hidden the transform would be work for nobody.
    if (!spectrum || !channel || BASS_ChannelIsActive(channel) != BASS_ACTIVE_PLAYING)
        return false;
    // An ended stream gives nothing: the display then sinks to empty.
    if (BASS_ChannelGetData(channel, data_.data(), BASS_DATA_FFT4096) == DWORD(-1))
        data_.fill(0.0f);
    return lastFrame(spectrum);
}

bool SpectrumFeed::show(const float* magnitudes, size_t count, TSpectrum* spectrum) {
    data_.fill(0.0f);
    std::copy_n(magnitudes, std::min(count, data_.size()), data_.begin());
    return lastFrame(spectrum);
}

bool SpectrumFeed::lastFrame(TSpectrum* spectrum) {
    if (!spectrum)
        return false;
    spectrum->Draw(data_.data());
    return true;
}
