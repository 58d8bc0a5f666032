/*
 * Collects what the capture thread sees for the window. Per-channel peaks go into two atomics that
 * the window reads and clears. The latest frames, mixed to mono, go into a ring that the window
 * copies under a mutex for the spectrum. The capture side only tries that mutex, so it skips the
 * ring rather than wait.
 */
#include "recording/RecordingMonitor.h"

#include "audio/Dsp.h"

#include <algorithm>
#include <cstdlib>

namespace recording {

namespace {

// Lifts peak to v only when v is higher. A failed exchange reloads seen, so a larger value stored
// meanwhile ends the loop.
void raise(std::atomic<uint32_t>& peak, uint32_t v) {
    uint32_t seen = peak.load(std::memory_order_relaxed);
    while (v > seen && !peak.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
    }
}

} // namespace

void RecordingMonitor::reset() {
    left_ = 0;
    right_ = 0;
    std::lock_guard lock(mu_);
    ring_.fill(0.0f);
    next_ = 0;
}

void RecordingMonitor::take(const int16_t* samples, qint64 frames, int channels) {
    if (channels < 1 || frames <= 0)
        return;
    uint32_t peak[2] = {0, 0};
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < std::min(channels, 2); ++c)
            peak[c] = std::max(peak[c], uint32_t(std::abs(int(samples[f * channels + c]))));
    if (channels == 1)
        peak[1] = peak[0];
    raise(left_, peak[0]);
    raise(right_, peak[1]);

    std::unique_lock lock(mu_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Dividing the channel sum by channels and 32768 keeps the mix within -1 to 1; two channels at
    // 16384 give 32768 / 65536 = 0.5.
    const float scale = 1.0f / (32768.0f * float(channels));
    for (qint64 f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[f * channels + c];
        ring_[next_] = float(sum) * scale;
        next_ = (next_ + 1) % ring_.size();
    }
}

uint32_t RecordingMonitor::takeLevel() {
    return left_.exchange(0) | (right_.exchange(0) << 16);
}

void RecordingMonitor::fft(float* out) {
    std::array<float, kFftFrames> mono;
    {
        std::lock_guard lock(mu_);
        // Oldest frame first.
        std::copy(ring_.begin() + long(next_), ring_.end(), mono.begin());
        std::copy(ring_.begin(), ring_.begin() + long(next_),
                  mono.begin() + long(ring_.size() - next_));
    }
    audio::fftMagnitudes(mono.data(), kFftFrames, out);
}

} // namespace recording
