// Opening files for reading only when they are regular files. A FIFO, device or socket under
// an audio or playlist name is refused at once instead of blocking the program or feeding it
// endless bytes.
#pragma once

#include <QString>

class QFile;

namespace regularfile {

// A descriptor open for reading on the regular file at a native path, or -1 with errno set
// (ENOENT, EACCES, EISDIR for folders, EINVAL for anything else that is not a regular file;
// fileErrorCause puts each in words).
// Never blocks on a FIFO: the open itself does not wait for a writer.
int openFd(const char* nativePath);

// Opens file (whose name is path) read-only when path is a regular file. On failure the
// error names the path and the cause in words.
bool open(QFile& file, const QString& path, QString* error = nullptr);

// True when path names a regular file (after following links).
bool isRegular(const QString& path);

} // namespace regularfile
