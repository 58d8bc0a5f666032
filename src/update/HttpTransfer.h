// One HTTP GET with the update service's rules: its user agent, redirects followed, a
// time-out until the server answers and one while no data arrives, and a cancel that
// can come at any moment. The reply is read by the owner through the signals.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace update {

struct Timeouts {
    int connectMs = 15000;  // until the response headers arrive
    int transferMs = 60000; // while no data arrives
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    enum class End { Done, Cancelled, TimedOut, Failed };

    explicit HttpTransfer(QObject* parent = nullptr);
    ~HttpTransfer() override;

    void setTimeouts(const Timeouts& t) { timeouts_ = t; }
    void get(const QUrl& url);
    // Ends the transfer; finished() follows with End::Cancelled.
    void cancel();
    // Ends the transfer as failed with the given message (a write that failed, a page too large).
    void fail(const QString& message);
    bool isRunning() const { return reply_ != nullptr; }

    // Valid after headersReceived(): the HTTP status and its text, the announced length (-1).
    int status() const { return status_; }
    QString reason() const { return reason_; }
    qint64 announcedLength() const { return length_; }
    // What the last read took.
    QByteArray readAvailable();
    QUrl url() const { return url_; }

signals:
    void headersReceived();
    void dataReceived();
    // message is empty for Done and Cancelled; it names the cause otherwise.
    void finished(update::HttpTransfer::End end, const QString& message);

private:
    void finish(End end, const QString& message);
    void onFinished();

    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
    QTimer connectTimer_;
    Timeouts timeouts_;
    QUrl url_;
    int status_ = 0;
    QString reason_;
    qint64 length_ = -1;
    bool ended_ = false;
};

} // namespace update
