// The WAV file a recording writes itself. Its RIFF and data sizes are brought up to date after
// the first block and then after every second of audio, so a program that is killed or a disk that
// fills up leaves a file that plays what was recorded up to at most the last second.
#pragma once

#include <QString>
#include <QtGlobal>

namespace recording {

class WavFile {
public:
    // The RIFF size field counts 36 header bytes besides the data and holds 32 bits.
    static constexpr qint64 kMostDataBytes = 0xFFFFFFFFll - 36;

    explicit WavFile(qint64 mostDataBytes = kMostDataBytes) : mostDataBytes_(mostDataBytes) {}
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates the file with a header for no samples yet. False with the cause in error().
    bool open(const QString& path, int rate, int channels);
    // Appends 16-bit samples (whole frames). False when they could not all be written or the
    // file would pass the 4 GB that its sizes can describe.
    bool append(const char* data, qint64 bytes);
    // Final sizes, synced to the disk, closed. Also after a failed append, so the file
    // describes what reached it.
    bool finish();

    QString error() const { return error_; }
    qint64 dataBytes() const { return dataBytes_; }
    // The header's sizes are rewritten after this much audio.
    qint64 sizeUpdateBytes() const { return qint64(rate_) * bytesPerFrame_; }

private:
    bool writeSizes();
    bool failWith(int errnum);

    const qint64 mostDataBytes_;
    int fd_ = -1;
    int rate_ = 0;
    int bytesPerFrame_ = 0;
    qint64 dataBytes_ = 0;
    qint64 sinceUpdate_ = 0;
    QString error_;
};

} // namespace recording
