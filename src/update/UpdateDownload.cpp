/*
 * Saves one download into a SafeFile while HttpTransfer delivers it. start() prepares the target
 * and opens the writer, onData() appends each block and reports progress, and onFinished() weighs
 * the transfer's end, any write error, the HTTP status and the announced length before committing.
 * Every outcome passes through end(), which cancels a writer that is still open and emits
 * finished, prefixing failures with the error text. downloadPercent and downloadStatusText format
 * progress. downloadNow drives one download to its end in a local event loop.
 */
#include "update/UpdateDownload.h"

#include "base/Texts.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace update {

namespace {

// Bytes to mebibytes with one decimal; for example, 1572864 gives "1.5".
QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

} // namespace

int downloadPercent(qint64 received, qint64 total) {
    if (total <= 0)
        return -1;
    // Truncates, then clamps. For example, 1 of 3 gives 33, and 4000 of 3000 gives 100.
    return int(qBound(qint64(0), received * 100 / total, qint64(100)));
}

QString downloadStatusText(qint64 received, qint64 total) {
    if (total <= 0)
        return tx(Tx::DownloadMegabytes).arg(megabytes(received));
    return tx(Tx::DownloadMegabytesOfTotal)
        .arg(megabytes(received), megabytes(total),
             QString::number(downloadPercent(received, total)));
}

UpdateDownload::UpdateDownload(QObject* parent) : QObject(parent) {
    connect(&http_, &HttpTransfer::dataReceived, this, &UpdateDownload::onData);
    connect(&http_, &HttpTransfer::finished, this, &UpdateDownload::onFinished);
}

UpdateDownload::~UpdateDownload() = default;

// The per-download state is reset first, so a reused object does not report the previous run's
// cancel, error or byte count.
void UpdateDownload::start(const QUrl& url, const QString& folder, const QString& fileName) {
    cancelled_ = false;
    writeError_.clear();
    received_ = 0;
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    target_ = dir + fileName;
    QDir().mkpath(dir);
    // A temporary file of an earlier run under the old name goes first.
    QFile::remove(target_ + QStringLiteral(".tmp"));
    // Only a regular file is replaced: a pipe of that name would stall the window, and a link
    // would let the download overwrite whatever file it points to.
    const QFileInfo existing(target_);
    // A symlink counts as odd even when it points nowhere. So does any existing entry that is not
    // a regular file, such as a folder.
    const bool odd = existing.isSymLink() || (existing.exists() && !existing.isFile());
    out_ = std::make_unique<SafeFile>(target_);
    if (odd || !out_->open(QIODevice::WriteOnly)) {
        const QString cause =
            odd ? tx(Tx::CannotWrite).arg(target_, tx(Tx::NotARegularFile)) : out_->errorText();
        out_.reset();
        // Reported after start() returns, like every other end.
        QMetaObject::invokeMethod(
            this, [this, cause] { end(false, cause); }, Qt::QueuedConnection);
        return;
    }
    // The total is shown as unknown (-1) until the first block carries the announced length.
    emit progress(0, -1);
    http_.get(url);
}

void UpdateDownload::onData() {
    const QByteArray block = http_.readAvailable();
    const int status = http_.status();
    // The body of an error page is not the release file.
    if (!out_ || !writeError_.isEmpty() || status < 200 || status > 299)
        return;
    // A short write records the cause and ends the transfer. The recorded cause also makes later
    // blocks be skipped.
    if (out_->write(block) != block.size()) {
        writeError_ = out_->errorText();
        http_.fail(writeError_);
        return;
    }
    received_ += block.size();
    emit progress(received_, http_.announcedLength());
}

void UpdateDownload::onFinished(HttpTransfer::End how, const QString& message) {
    if (how == HttpTransfer::End::Cancelled) {
        cancelled_ = true;
        end(false, tx(Tx::DownloadCancelled));
        return;
    }
    const qint64 length = http_.announcedLength();
    if (how != HttpTransfer::End::Done) {
        // A failure without a write error that stopped before the announced length is reported as
        // incomplete with both counts. For example, 500 bytes of an announced 1000 gives that
        // message instead of the network's own text.
        const bool cutOff = how == HttpTransfer::End::Failed && writeError_.isEmpty() &&
                            length >= 0 && received_ < length;
        end(false, cutOff ? tx(Tx::DownloadIncomplete).arg(received_).arg(length) : message);
        return;
    }
    if (!writeError_.isEmpty()) {
        end(false, writeError_);
        return;
    }
    const int status = http_.status();
    if (status < 200 || status > 299) {
        end(false, tx(Tx::DownloadFailedHttp).arg(QString::number(status), http_.reason()));
        return;
    }
    // A transfer can end as Done and still be short, for example when the server closes early. A
    // known length that differs from what was received is refused.
    if (length >= 0 && received_ != length) {
        end(false, tx(Tx::DownloadIncomplete).arg(received_).arg(length));
        return;
    }
    if (!out_->commit()) {
        end(false, out_->errorText());
        return;
    }
    // The writer is released after a successful commit, so end() does not cancel the finished
    // file.
    out_.reset();
    end(true, tx(Tx::DownloadDone));
}

void UpdateDownload::end(bool ok, const QString& message) {
    if (out_) {
        out_->cancel();
        out_.reset();
    }
    emit finished(ok, ok ? message : tx(Tx::DownloadErrorPrefix) + message);
}

// The finished handler is connected before start(), and start() reports even its own early
// failures through the queue, so loop.exec() always has a finished to wait for.
bool downloadNow(const QUrl& url, const QString& folder, const QString& fileName, QString* error,
                 const Timeouts& timeouts) {
    UpdateDownload download;
    download.setTimeouts(timeouts);
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&download, &UpdateDownload::finished, &loop,
                     [&](bool done, const QString& message) {
                         ok = done;
                         if (!done && error)
                             *error = message;
                         loop.quit();
                     });
    download.start(url, folder, fileName);
    loop.exec();
    return ok;
}

} // namespace update
