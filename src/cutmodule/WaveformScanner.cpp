/*
 * Fills the waveform's left and right peak level per column on a background thread while readers
 * query it. The arrays hold atomics sized from the geometry, so left and right can be read at any
 * time; reached_ publishes the last column written and finished_ marks the end of the scan. start
 * stops any earlier scan before launching a new one, and the scan frees the BASS channel it was
 * given when it ends.
 */
#include "cutmodule/WaveformScanner.h"

#include <algorithm>

WaveformScanner::WaveformScanner(const WaveGeometry& geometry)
    : geometry_(geometry), left_(new std::atomic<int32_t>[size_t(geometry.columns)]),
      right_(new std::atomic<int32_t>[size_t(geometry.columns)]) {
    for (int64_t i = 0; i < geometry_.columns; ++i) {
        left_[size_t(i)].store(0, std::memory_order_relaxed);
        right_[size_t(i)].store(0, std::memory_order_relaxed);
    }
}

WaveformScanner::~WaveformScanner() {
    stop();
}

void WaveformScanner::start(DWORD channel) {
    stop();
    killscan_ = false;
    finished_ = false;
    reached_ = -1;
    // The thread captures this; stop, called from the destructor, joins it before the arrays are
    // released.
    thread_ = std::thread([this, channel] { ScanPeaks2(channel); });
}

void WaveformScanner::stop() {
    killscan_ = true;
    if (thread_.joinable())
        thread_.join();
}

int32_t WaveformScanner::left(int64_t column) const {
    if (column < 0 || column >= geometry_.columns)
        return 0;
    return left_[size_t(column)].load(std::memory_order_relaxed);
}

int32_t WaveformScanner::right(int64_t column) const {
    if (column < 0 || column >= geometry_.columns)
        return 0;
    return right_[size_t(column)].load(std::memory_order_relaxed);
}

void WaveformScanner::ScanPeaks2(DWORD channel) {
    const int64_t bpp = geometry_.bytesPerColumn;
    const int64_t last = geometry_.columns - 1;
    int32_t peakL = 0, peakR = 0;
    int64_t position = 0; // last column written
    while (bpp > 0 && !killscan_.load(std::memory_order_relaxed)) {
        // On a decoding stream each measurement decodes the next stretch and moves on.
        const DWORD level = BASS_ChannelGetLevel(channel);
        if (level != DWORD(-1)) {
            // BASS puts the left level in the low 16 bits and the right in the high 16; peaks
            // build up across measurements until the position enters a new column.
            peakL = std::max(peakL, int32_t(level & 0xffff));
            peakR = std::max(peakR, int32_t(level >> 16));
        }
        if (BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED)
            break;
        const int64_t cpos = std::clamp<int64_t>(
            int64_t(BASS_ChannelGetPosition(channel, BASS_POS_BYTE)) / bpp, 0, last);
        // Column 0 and any column jumped over keep 0; the column reached gets the peaks of every
        // measurement since the last one written.
        if (cpos <= position)
            continue;
        left_[size_t(cpos)].store(peakL, std::memory_order_relaxed);
        right_[size_t(cpos)].store(peakR, std::memory_order_relaxed);
        reached_.store(cpos, std::memory_order_release);
        if (cpos >= last)
            break;
        peakL = peakR = 0;
        position = cpos;
    }
    // The channel is freed even when the scan is stopped early, so the caller must not use it
    // after passing it to start.
    BASS_StreamFree(channel);
    finished_.store(true, std::memory_order_release);
}
