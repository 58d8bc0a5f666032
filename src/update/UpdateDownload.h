// Downloads the release file into a folder without blocking. The body goes into a temporary
// file beside the target through the safe write path and becomes the target only when the
// server sent all of it with a success status; on any failure or cancel nothing is left.
// The downloaded file is never run.
#pragma once

#include "base/SafeFile.h"
#include "update/HttpTransfer.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace update {

// "1.5 MB / 3.0 MB (50%)", or "1.5 MB geladen..." when the total is not known (-1).
QString downloadStatusText(qint64 received, qint64 total);
// Whole percent of total, truncated and clamped to 0..100; -1 when the total is not known.
int downloadPercent(qint64 received, qint64 total);

class UpdateDownload : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    void setTimeouts(const Timeouts& t) { http_.setTimeouts(t); }
    // Downloads url to folder + fileName; the folder is created when missing.
    void start(const QUrl& url, const QString& folder, const QString& fileName);
    // Stops the transfer; finished() follows with the cancel message.
    void cancel() { http_.cancel(); }
    bool isRunning() const { return http_.isRunning(); }
    bool wasCancelled() const { return cancelled_; }
    QString targetPath() const { return target_; }

signals:
    void progress(qint64 received, qint64 total);
    // message: "Fertig. ..." on success, else "Fehler: " and the cause, in the current language.
    void finished(bool ok, const QString& message);

private:
    void onData();
    void onFinished(HttpTransfer::End end, const QString& message);
    void end(bool ok, const QString& message);

    HttpTransfer http_;
    std::unique_ptr<SafeFile> out_;
    QString target_;
    QString writeError_;
    qint64 received_ = 0;
    bool cancelled_ = false;
};

// Runs a download to its end in a local event loop (the command-line tool); error gets the
// message when it fails.
bool downloadNow(const QUrl& url, const QString& folder, const QString& fileName, QString* error,
                 const Timeouts& timeouts = {});

} // namespace update
