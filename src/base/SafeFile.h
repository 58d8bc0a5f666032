// The one way the program rewrites a file. A regular file is never overwritten where it
// lies: the new content goes to a temporary file beside it, every write, the flush and the
// close are checked, the file is synced and renamed over the old one, and the folder is
// synced. Any failure removes the temporary file and leaves the old one untouched. A device,
// pipe or terminal is written directly, never replaced. Errors name their cause in words.
#pragma once

#include "base/FileErrors.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <sys/types.h>

class SafeFile : public QIODevice {
public:
    explicit SafeFile(const QString& target);
    // An uncommitted write is abandoned and its temporary file removed.
    ~SafeFile() override;

    // Only QIODevice::WriteOnly is supported; false with errorText() when the target cannot
    // be written (read-only file, folder without write permission, a folder as target).
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Syncs, closes and renames; false (the old file untouched) when any step failed.
    bool commit();
    // Drops everything written so far.
    void cancel();

    // The whole message ("cannot write FILE: disk full") in the current language.
    QString errorText() const;
    // The cause alone ("disk full"), empty while nothing failed.
    QString causeText() const;
    // The system error number of the failure, 0 when none.
    int errorNumber() const { return errno_; }
    // True when the target is a device, pipe or terminal written without a temporary file.
    bool isDirect() const { return direct_; }

    bool isSequential() const override { return true; }
    void close() override { cancel(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool fail(int errnum);
    void discard();
    void releaseLock();

    QString target_;
    QString temp_;
    int fd_ = -1;
    int lockFd_ = -1; // a lock on the temporary file while this write is alive
    int errno_ = 0;
    bool readOnlyFile_ = false;
    bool direct_ = false;
};

// "cannot write PATH: CAUSE" for a system error number.
QString fileWriteError(const QString& path, int errnum);
// "cannot write PATH: ..." when what the new content is made from cannot be read.
QString unreadableSourceError(const QString& path);

// Replaces path with what writer writes; the writer returns false to abandon the change.
// error gets the whole message when it fails.
bool safeReplaceFile(const QString& path, const std::function<bool(QIODevice& out)>& writer,
                     QString* error);
// Replaces path with bytes.
bool safeWriteFile(const QString& path, const QByteArray& bytes, QString* error);
// Copies a file's content over (or to) dest through the same path.
bool safeCopyFile(const QString& source, const QString& dest, QString* error);
