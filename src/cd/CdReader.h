// Bit-exact reading of audio tracks through libcdio's paranoia library: overlapping reads
// verified against each other, jitter and scratch repair, a bounded number of retries per
// sector. A sector that stays unreadable is counted, so the run can name the track.
#pragma once

#include "cd/CdDisc.h"

#include <QString>
#include <atomic>
#include <functional>

struct cdrom_drive_s;
struct cdrom_paranoia_s;

namespace cd {

class CdReader {
public:
    CdReader() = default;
    ~CdReader();
    CdReader(const CdReader&) = delete;
    CdReader& operator=(const CdReader&) = delete;

    // Opens the drive or image for reading; false with a reason.
    bool open(const QString& device, QString* error);
    void close();

    struct Result {
        bool complete = false; // every sector was read (and not cancelled)
        bool cancelled = false;
        int failedSectors = 0; // sectors paranoia gave up on (filled with what it had)
        qint64 bytes = 0;
    };
    // Reads the track's sectors in order and hands each 2352-byte block (little-endian
    // 16-bit stereo) to sink; sink returns false to stop. progress gets the percentage.
    Result readTrack(const CdTrack& track, const std::function<bool(const char*, int)>& sink,
                     const std::function<void(int)>& progress = {},
                     const std::atomic<bool>* abort = nullptr);

    // Retries per sector before paranoia gives up on it.
    void setMaxRetries(int n) { maxRetries_ = n; }

private:
    cdrom_drive_s* drive_ = nullptr;
    cdrom_paranoia_s* paranoia_ = nullptr;
    int maxRetries_ = 20;
};

} // namespace cd
