#include "recording/WavFile.h"

#include "base/FileErrors.h"
#include "base/Texts.h"
#include "base/WavHeader.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace recording {

namespace {

constexpr qint64 kHeaderBytes = 44;

QByteArray header(int rate, int channels, quint32 dataBytes) {
    return pcm16WavHeader(rate, channels, dataBytes);
}

} // namespace

WavFile::~WavFile() {
    if (fd_ >= 0)
        finish();
}

bool WavFile::failWith(int errnum) {
    if (error_.isEmpty())
        error_ = fileErrorCause(errnum);
    return false;
}

bool WavFile::open(const QString& path, int rate, int channels) {
    rate_ = rate;
    bytesPerFrame_ = channels * 2;
    dataBytes_ = sinceUpdate_ = 0;
    error_.clear();
    fd_ =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return failWith(errno);
    const QByteArray h = header(rate, channels, 0);
    if (::write(fd_, h.constData(), size_t(h.size())) != h.size())
        return failWith(errno ? errno : ENOSPC);
    return true;
}

bool WavFile::append(const char* data, qint64 bytes) {
    if (fd_ < 0 || !error_.isEmpty())
        return false;
    if (dataBytes_ + bytes > mostDataBytes_) {
        error_ = tx(Tx::WavFileAtItsLimit);
        return false;
    }
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd_, data + done, size_t(bytes - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            dataBytes_ += done;
            return failWith(err);
        }
        done += n;
    }
    // Also right after the first block: a header that says "no data" is read by some players
    // as "up to the end of the file" and by others as empty.
    const bool first = dataBytes_ == 0;
    dataBytes_ += bytes;
    sinceUpdate_ += bytes;
    if (first || sinceUpdate_ >= sizeUpdateBytes()) {
        sinceUpdate_ = 0;
        return writeSizes();
    }
    return true;
}

bool WavFile::writeSizes() {
    // Only whole frames count: a write cut short by a full disk may end inside one.
    const qint64 whole = dataBytes_ - dataBytes_ % bytesPerFrame_;
    // One write of the whole header, so a kill cannot leave the two sizes disagreeing.
    const QByteArray h = header(rate_, bytesPerFrame_ / 2, quint32(whole));
    if (::pwrite(fd_, h.constData(), size_t(h.size()), 0) != h.size())
        return failWith(errno ? errno : ENOSPC);
    return true;
}

bool WavFile::finish() {
    if (fd_ < 0)
        return error_.isEmpty();
    // After a failed write the sizes are still brought to what reached the file; the first
    // cause is the one reported.
    writeSizes();
    if (::fsync(fd_) != 0)
        failWith(errno);
    if (::close(fd_) != 0)
        failWith(errno);
    fd_ = -1;
    return error_.isEmpty();
}

} // namespace recording
