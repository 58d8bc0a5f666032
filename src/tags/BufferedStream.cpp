/*
 * Keeps one buffer of at most kBufferSize bytes that holds either read-ahead data or pending
 * writes, never both, and dirty_ says which. pos_ is the logical position, apart from the device's
 * own, so each device access seeks first. Reads and writes larger than the buffer go straight to
 * the device. Reading, or seeking while writes are pending, flushes first, and the destructor
 * flushes too, though a failure there goes unreported.
 */
#include "tags/BufferedStream.h"

#include <QIODevice>
#include <cstring>

// Starts at the device's current position, so a caller can place the device before wrapping it.
TBufferedStream::TBufferedStream(QIODevice& dev) : dev_(dev), pos_(dev.pos()) {}

TBufferedStream::~TBufferedStream() {
    Flush();
}

qint64 TBufferedStream::Size() const {
    // Pending writes may reach past the device's end, e.g. a 100-byte device with 20 pending bytes
    // from offset 90 gives 110.
    return qMax(dev_.size(), dirty_ ? bufStart_ + buf_.size() : 0);
}

bool TBufferedStream::Flush() {
    if (!dirty_)
        return true;
    // On a failed write the pending bytes are dropped all the same and false is returned.
    dirty_ = false;
    const bool ok = dev_.seek(bufStart_) && dev_.write(buf_) == buf_.size();
    buf_.clear();
    return ok;
}

bool TBufferedStream::fill() {
    if (!Flush())
        return false;
    if (!dev_.seek(pos_))
        return false;
    bufStart_ = pos_;
    buf_ = dev_.read(kBufferSize);
    // False at the device's end, which makes Read stop with a short count.
    return !buf_.isEmpty();
}

qint64 TBufferedStream::Read(char* data, qint64 n) {
    if (n <= 0)
        return 0;
    // A dirty buffer holds written bytes, not device content, so it goes out before any read.
    if (dirty_ && !Flush())
        return -1;
    if (n > kBufferSize) {
        buf_.clear();
        if (!dev_.seek(pos_))
            return -1;
        const qint64 got = dev_.read(data, n);
        if (got > 0)
            pos_ += got;
        return got;
    }
    qint64 done = 0;
    while (done < n) {
        // Refills when pos_ lies outside the buffered range, after a far Seek or once the chunk is
        // used up.
        if (pos_ < bufStart_ || pos_ >= bufStart_ + buf_.size()) {
            if (!fill())
                break;
        }
        const qint64 at = pos_ - bufStart_;
        const qint64 take = qMin(n - done, qint64(buf_.size()) - at);
        memcpy(data + done, buf_.constData() + at, size_t(take));
        done += take;
        pos_ += take;
    }
    return done;
}

qint64 TBufferedStream::Read2(char* data, qint64 n) {
    // A failed Read counts as zero bytes, so the whole destination is zeroed.
    const qint64 got = qMax<qint64>(0, Read(data, n));
    if (got < n)
        memset(data + got, 0, size_t(n - got));
    return got;
}

qint64 TBufferedStream::Write(const char* data, qint64 n) {
    if (n <= 0)
        return 0;
    if (!dirty_)
        buf_.clear(); // switching from reading to writing
    if (n > kBufferSize) {
        if (!Flush() || !dev_.seek(pos_))
            return -1;
        const qint64 put = dev_.write(data, n);
        if (put > 0)
            pos_ += put;
        return put;
    }
    // Keeps the buffer one contiguous run: bytes are appended only where the pending run ends.
    if (dirty_ && pos_ != bufStart_ + buf_.size() && !Flush())
        return -1;
    if (!dirty_) {
        bufStart_ = pos_;
        dirty_ = true;
    }
    // E.g. 1000 pending bytes plus a 100-byte write exceed 1024, so the 1000 go out and the 100
    // start a new run at pos_.
    if (buf_.size() + n > kBufferSize) {
        if (!Flush())
            return -1;
        bufStart_ = pos_;
        dirty_ = true;
    }
    buf_.append(data, n);
    pos_ += n;
    return n;
}

bool TBufferedStream::Seek(qint64 pos) {
    if (pos < 0)
        return false;
    // Inside read-ahead data, or just at its end, only pos_ moves and the next Read is served from
    // memory.
    if (!dirty_ && pos >= bufStart_ && pos <= bufStart_ + buf_.size()) {
        pos_ = pos;
        return true;
    }
    if (!Flush())
        return false;
    buf_.clear();
    pos_ = pos;
    return true;
}
