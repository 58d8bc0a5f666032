// What a running recording hears, for the main window's level gauges and spectrum: the highest
// sample of each channel since the window last looked, and the latest 4096 frames mixed to
// mono. The capture thread feeds it without ever waiting for the window.
#pragma once

#include <QtGlobal>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace recording {

class RecordingMonitor {
public:
    static constexpr int kFftFrames = 4096;

    void reset();
    // Capture thread. While the window is copying the frames, this block leaves them as they
    // were rather than wait.
    void take(const int16_t* samples, qint64 frames, int channels);
    // Window: the peaks since the last call as the playback level has them, left in the low 16
    // bits and right in the high 16 bits (0 to 32768; mono gives both the same).
    uint32_t takeLevel();
    // Window: kFftFrames / 2 magnitudes of the latest frames.
    void fft(float* out);

private:
    std::atomic<uint32_t> left_{0};
    std::atomic<uint32_t> right_{0};
    std::mutex mu_;
    std::array<float, kFftFrames> ring_{};
    size_t next_ = 0;
};

} // namespace recording
