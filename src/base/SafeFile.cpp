#include "base/SafeFile.h"

#include "base/RegularFile.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the fuzz build, which rewrites scratch files in memory thousands of times a second,
// leaves the syncs out; a product build always has them.
#ifdef VASKELO_FUZZ_NO_FSYNC
constexpr bool kSync = false;
#else
constexpr bool kSync = true;
#endif

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString randomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 8; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return s;
}

// Syncs the folder so that the rename itself survives a power loss. File systems that
// cannot sync a folder say EINVAL; that is no reason to report the write as failed.
int syncFolder(const QString& folder) {
    if (!kSync)
        return 0;
    const int dfd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return errno;
    int result = 0;
    if (::fsync(dfd) != 0 && errno != EINVAL)
        result = errno;
    ::close(dfd);
    return result;
}

// The temporary name of a write to name: "." name "." eight characters ".tmp".
bool isTemporaryOf(const QString& entry, const QString& name) {
    return entry.size() == name.size() + 14 && entry.startsWith(QLatin1Char('.')) &&
           entry.mid(1, name.size()) == name && entry.at(name.size() + 1) == QLatin1Char('.') &&
           entry.endsWith(QLatin1String(".tmp"));
}

// A killed write leaves its temporary file behind, as large as the file it was replacing. A
// live write holds a lock on its own, so one that can be locked belongs to nobody any more.
void removeAbandonedTemporaries(const QString& folder, const QString& name) {
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (!isTemporaryOf(entry, name))
            continue;
        const QByteArray path = nativePath(folder + QLatin1Char('/') + entry);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace

QString fileWriteError(const QString& path, int errnum) {
    return tx(Tx::CannotWrite).arg(path, fileErrorCause(errnum));
}

QString unreadableSourceError(const QString& path) {
    return tx(Tx::CannotWrite).arg(path, tx(Tx::CannotReadSource));
}

SafeFile::SafeFile(const QString& target) : target_(target) {}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || (mode & QIODevice::ReadOnly))
        return false;
    errno_ = 0;
    readOnlyFile_ = false;
    // A link stays a link: the file it names is the one replaced.
    const QFileInfo info(target_);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target_ = info.canonicalFilePath();
    const QByteArray native = nativePath(target_);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // Devices, pipes and terminals are written as they are; replacing them by a regular
        // file would break whatever reads them.
        fd_ = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return fail(errno);
        direct_ = true;
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    if (exists) {
        // Without any write bit the file is meant to stay as it is, even for root, who
        // could otherwise replace it through the folder.
        int e = 0;
        if (::access(native.constData(), W_OK) != 0)
            e = errno;
        else if ((st.st_mode & 0222) == 0)
            e = EACCES;
        if (e != 0) {
            readOnlyFile_ = e == EACCES;
            return fail(e);
        }
    }
    const QString folder = QFileInfo(target_).absolutePath();
    QString name = QFileInfo(target_).fileName();
    // The temporary name must fit the file system's limit even for the longest names.
    if (nativePath(name).size() > 200)
        name = name.left(40);
    removeAbandonedTemporaries(folder, name);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = folder + QStringLiteral("/.") + name + QLatin1Char('.') + randomSuffix() +
                QStringLiteral(".tmp");
        fd_ = ::open(nativePath(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     exists ? 0600 : 0666);
        if (fd_ < 0 && errno != EEXIST) {
            const int e = errno;
            temp_.clear();
            return fail(e);
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        return fail(EEXIST);
    }
    // Held until the rename, on a descriptor of its own so that closing the written one
    // does not let it go.
    lockFd_ = ::open(nativePath(temp_).constData(), O_RDONLY | O_CLOEXEC);
    if (lockFd_ >= 0)
        ::flock(lockFd_, LOCK_EX | LOCK_NB);
    if (exists) {
        // The owner first: changing it clears the set-id bits that the mode then restores.
        // Only root may give a file away; a group we belong to is kept by anyone.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd_, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd_, uid_t(-1), st.st_gid);
        if (::fchmod(fd_, st.st_mode & 07777) != 0)
            return fail(errno);
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SafeFile::writeData(const char* data, qint64 len) {
    if (fd_ < 0 || errno_ != 0)
        return -1;
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd_, data + done, size_t(len - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error number is a full disk too.
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool SafeFile::commit() {
    if (!isOpen() || fd_ < 0)
        return false;
    if (errno_ != 0) {
        discard();
        return false;
    }
    QIODevice::close();
    if (!direct_ && kSync && ::fsync(fd_) != 0) {
        fail(errno);
        discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    // A failed close can be the first report of a write that did not reach the disk.
    if (::close(fd) != 0) {
        fail(errno);
        discard();
        return false;
    }
    if (direct_)
        return true;
    if (::rename(nativePath(temp_).constData(), nativePath(target_).constData()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    temp_.clear();
    releaseLock();
    if (const int e = syncFolder(QFileInfo(target_).absolutePath())) {
        fail(e);
        return false;
    }
    return true;
}

void SafeFile::cancel() {
    discard();
}

bool SafeFile::fail(int errnum) {
    if (errno_ == 0)
        errno_ = errnum;
    if (!isOpen())
        discard();
    return false;
}

void SafeFile::discard() {
    if (isOpen())
        QIODevice::close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(nativePath(temp_).constData());
        temp_.clear();
    }
    releaseLock();
}

void SafeFile::releaseLock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

QString SafeFile::causeText() const {
    if (errno_ == 0)
        return QString();
    return readOnlyFile_ ? tx(Tx::ReadOnlyFile) : fileErrorCause(errno_);
}

QString SafeFile::errorText() const {
    return tx(Tx::CannotWrite).arg(target_, causeText());
}

bool safeReplaceFile(const QString& path, const std::function<bool(QIODevice& out)>& writer,
                     QString* error) {
    SafeFile out(path);
    bool ok = out.open();
    bool writerFailed = false;
    if (ok && !writer(out)) {
        ok = false;
        writerFailed = out.errorNumber() == 0;
    }
    if (ok)
        ok = out.commit();
    else
        out.cancel();
    if (!ok && error) {
        // A writer that gave up without a failed write could not read what it copies.
        *error = writerFailed ? unreadableSourceError(path) : out.errorText();
    }
    return ok;
}

bool safeWriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    return safeReplaceFile(
        path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); }, error);
}

bool safeCopyFile(const QString& source, const QString& dest, QString* error) {
    // A FIFO or device as the source would block the copy or never end.
    QFile in;
    if (!regularfile::open(in, source)) {
        if (error)
            *error = unreadableSourceError(dest);
        return false;
    }
    return safeReplaceFile(
        dest,
        [&](QIODevice& out) {
            constexpr qint64 kBlock = 1 << 20;
            while (true) {
                const QByteArray block = in.read(kBlock);
                if (block.isEmpty())
                    return in.atEnd() && in.error() == QFileDevice::NoError;
                if (out.write(block) != block.size())
                    return false;
            }
        },
        error);
}
