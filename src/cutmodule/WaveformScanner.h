// The waveform scan: a second decoding stream of the title is measured in steps of about
// 20 ms and the peak of each column is kept per channel. The scan runs on its own thread;
// columns are atomic so the window may draw them while they fill in from left to right.
#pragma once

#include "audio/bass.h"
#include "cutmodule/WaveGeometry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class WaveformScanner {
public:
    explicit WaveformScanner(const WaveGeometry& geometry);
    // Stops the scan and waits for its thread, so nothing it uses is freed under it.
    ~WaveformScanner();
    WaveformScanner(const WaveformScanner&) = delete;
    WaveformScanner& operator=(const WaveformScanner&) = delete;

    // Scans the decoding channel on a thread of its own; the scan frees the channel.
    void start(DWORD channel);
    // Scans on the calling thread (the command-line tool); frees the channel.
    void scanHere(DWORD channel) { ScanPeaks2(channel); }
    // Asks the scan to end after its current step and waits for it.
    void stop();
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // The last column written so far, -1 before the first.
    int64_t reached() const { return reached_.load(std::memory_order_acquire); }

    int64_t columns() const { return geometry_.columns; }
    // Peak levels 0..32768; columns not reached yet read 0.
    int32_t left(int64_t column) const;
    int32_t right(int64_t column) const;

private:
    void ScanPeaks2(DWORD channel);

    const WaveGeometry geometry_;
    std::unique_ptr<std::atomic<int32_t>[]> left_;
    std::unique_ptr<std::atomic<int32_t>[]> right_;
    std::atomic<bool> killscan_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int64_t> reached_{-1};
    std::thread thread_;
};
