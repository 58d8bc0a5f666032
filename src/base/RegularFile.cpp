#include "base/RegularFile.h"

#include "base/FileErrors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

int openFd(const char* nativePath) {
    // Some devices act on open alone (a tape rewinds), so look before opening.
    struct stat pre {};
    if (::stat(nativePath, &pre) == 0 && !S_ISREG(pre.st_mode)) {
        errno = S_ISDIR(pre.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK so that opening a FIFO returns at once; the type is then checked on the
    // descriptor itself, so nothing can be swapped in between.
    const int fd = ::open(nativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool open(QFile& file, const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = openFd(native.constData());
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = path + QStringLiteral(": ") + fileErrorCause(err);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool isRegular(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace regularfile
