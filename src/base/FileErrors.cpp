/*
 * Maps system error numbers to translated messages through tx, with related numbers sharing one
 * message.
 */
#include "base/FileErrors.h"

#include "base/Texts.h"

#include <cerrno>
#include <cstring>

QString fileErrorCause(int errnum) {
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return tx(Tx::DiskFull);
    case EACCES:
    case EPERM:
        return tx(Tx::PermissionDenied);
    case EROFS:
        return tx(Tx::ReadOnlyFileSystem);
    case EIO:
        return tx(Tx::InputOutputError);
    case ENOENT:
    case ENOTDIR:
        return tx(Tx::FileOrFolderNotFound);
    case EISDIR:
        return tx(Tx::IsAFolder);
    case EFBIG:
        return tx(Tx::FileTooLarge);
    case EINVAL:
        return tx(Tx::NotARegularFile);
    default:
        // An unlisted number such as ETIMEDOUT falls back to the C library's description of it,
        // decoded from the local encoding.
        return tx(Tx::SystemError).arg(QString::fromLocal8Bit(std::strerror(errnum)));
    }
}
