// Why a file could not be opened, read or written, in words the user understands, in the
// current language. Every reader, writer and tool command names its causes through this.
#pragma once

#include <QString>

// The cause of a failed file operation for a system error number ("disk full", "permission
// denied"). Readers report a FIFO, device or socket where a file belongs as EINVAL, so that
// number reads "not a regular file".
QString fileErrorCause(int errnum);
