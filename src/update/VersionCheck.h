// Asks the version page which version is published, without blocking: the answer comes as
// finished(). The page is read only up to a size a version page never reaches.
#pragma once

#include "update/HttpTransfer.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace update {

struct CheckResult {
    enum Outcome { Found, NoVersion, Failed, TimedOut, Cancelled };
    Outcome outcome = Failed;
    QString version = QStringLiteral("0.0.0.0");
    QString fileName; // the release file; empty when the page named no valid one
    QString named;    // the release file as the page named it
    QString error;    // the cause in the current language when Failed or TimedOut
    bool isNewerThan(const QString& own) const;
};

class VersionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPageBytes = 1 << 20;

    explicit VersionCheck(QObject* parent = nullptr);
    void setTimeouts(const Timeouts& t) { http_.setTimeouts(t); }
    void start(const QUrl& page);
    void cancel() { http_.cancel(); }
    bool isRunning() const { return http_.isRunning(); }

signals:
    void finished(const update::CheckResult& result);

private:
    HttpTransfer http_;
    QByteArray page_;
};

// Runs a check to its end in a local event loop (the command-line tool).
CheckResult checkNow(const QUrl& page, const Timeouts& timeouts = {});

} // namespace update
