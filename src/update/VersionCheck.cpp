/*
 * Fetches the version page into a byte buffer through HttpTransfer. When the transfer ends, it
 * turns the end, the status and the page text into one CheckResult. The data handler stops the
 * transfer once the buffer passes kMaxPageBytes. The finished handler maps the end first, then
 * checks the size again, then the status, and only then reads the version and the release file
 * name. checkNow runs one check to its end in a local event loop.
 */
#include "update/VersionCheck.h"

#include "base/Texts.h"
#include "base/Version.h"
#include "update/UpdatePage.h"

#include <QEventLoop>

namespace update {

bool CheckResult::isNewerThan(const QString& own) const {
    return outcome == Found && isNewerVersion(version, own);
}

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) {
    connect(&http_, &HttpTransfer::dataReceived, this, [this] {
        page_ += http_.readAvailable();
        // The check follows the append, so the buffer can pass the limit by up to one block before
        // the transfer is failed.
        if (page_.size() > kMaxPageBytes)
            http_.fail(tx(Tx::UpdatePageTooLarge).arg(kMaxPageBytes));
    });
    connect(
        &http_, &HttpTransfer::finished, this,
        [this](HttpTransfer::End end, const QString& message) {
            CheckResult r;
            r.error = message;
            if (end == HttpTransfer::End::Cancelled) {
                r.outcome = CheckResult::Cancelled;
            } else if (end == HttpTransfer::End::TimedOut) {
                r.outcome = CheckResult::TimedOut;
            } else if (end == HttpTransfer::End::Failed) {
                r.outcome = CheckResult::Failed;
            } else if (page_.size() > kMaxPageBytes) {
                r.outcome = CheckResult::Failed;
                r.error = tx(Tx::UpdatePageTooLarge).arg(kMaxPageBytes);
            } else if (http_.status() < 200 || http_.status() > 299) {
                r.outcome = CheckResult::Failed;
                r.error =
                    tx(Tx::DownloadFailedHttp).arg(QString::number(http_.status()), http_.reason());
            } else {
                const QString html = QString::fromUtf8(page_);
                r.version = ExtractVersionFromHTML(html);
                const bool none = r.version.isEmpty() || r.version == QLatin1String("0.0.0.0");
                r.outcome = none ? CheckResult::NoVersion : CheckResult::Found;
                if (none)
                    r.version = QStringLiteral("0.0.0.0");
                else {
                    r.named = namedReleaseFile(html);
                    r.fileName = releaseFileName(html, r.version);
                }
            }
            // The buffer is emptied before the result goes out, so the next start() begins from
            // nothing.
            page_.clear();
            emit finished(r);
        });
}

void VersionCheck::start(const QUrl& page) {
    page_.clear();
    http_.get(page);
}

CheckResult checkNow(const QUrl& page, const Timeouts& timeouts) {
    VersionCheck check;
    check.setTimeouts(timeouts);
    CheckResult result;
    QEventLoop loop;
    QObject::connect(&check, &VersionCheck::finished, &loop, [&](const CheckResult& r) {
        result = r;
        loop.quit();
    });
    check.start(page);
    loop.exec();
    return result;
}

} // namespace update
