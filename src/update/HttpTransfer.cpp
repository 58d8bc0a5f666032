/*
 * Runs one HTTP GET through a QNetworkAccessManager and turns the reply's events into three
 * signals. headersReceived comes once a final, non-redirect status is known, dataReceived while
 * body bytes wait, and finished when the transfer ends. get() resets the per-request state and
 * starts the single-shot connect timer, which only the final headers stop; after that, the
 * request's transfer timeout covers stalls. Every way of ending goes through finish(): the reply
 * finishing, the timer firing, cancel() or fail(). finish() sets ended_ so later events are
 * ignored, hands over bytes still buffered on success, and schedules the reply for deletion.
 */
#include "update/HttpTransfer.h"

#include "base/Texts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace update {

HttpTransfer::HttpTransfer(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this,
            [this] { finish(End::TimedOut, tx(Tx::UpdateTimedOut).arg(url_.host())); });
}

// The reply is disconnected first, so the finished signal that abort() raises never reaches
// onFinished on an object being destroyed. deleteLater is used because the reply may still be
// inside one of its own signals.
HttpTransfer::~HttpTransfer() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

// Status, reason and length are reset, so nothing from an earlier transfer is read as this one's
// answer.
void HttpTransfer::get(const QUrl& url) {
    url_ = url;
    ended_ = false;
    status_ = 0;
    reason_.clear();
    length_ = -1;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vaskelo-Updater/1.0"));
    // Redirects are followed, except ones that would go from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeouts_.transferMs);
    reply_ = manager_->get(request);
    // The connect timer runs across redirect hops and stops only when a final status arrives; its
    // timeout ends the transfer as TimedOut.
    connectTimer_.start(timeouts_.connectMs);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (ended_ || !reply_)
            return;
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid())
            return;
        // A redirect's headers come first; only the final answer counts.
        status_ = code.toInt();
        // A 3xx status only means a redirect follows. Returning here keeps headersReceived and the
        // stopped timer for the final answer.
        if (status_ >= 300 && status_ < 400)
            return;
        connectTimer_.stop();
        reason_ = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QVariant len = reply_->header(QNetworkRequest::ContentLengthHeader);
        length_ = len.isValid() ? len.toLongLong() : -1;
        emit headersReceived();
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        if (!ended_)
            emit dataReceived();
    });
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
}

QByteArray HttpTransfer::readAvailable() {
    return reply_ ? reply_->readAll() : QByteArray();
}

void HttpTransfer::cancel() {
    if (reply_ && !ended_)
        finish(End::Cancelled, QString());
}

void HttpTransfer::fail(const QString& message) {
    if (reply_ && !ended_)
        finish(End::Failed, message);
}

// The cases are tested in order. Success comes first, then cancel and timeout errors (the transfer
// timeout shows up as a cancel), then HTTP error statuses. A 404, for example, ends as Done with
// status_ 404, so the owner builds its own message from the number. Own aborts never arrive here,
// because finish() disconnects before it aborts.
void HttpTransfer::onFinished() {
    if (ended_ || !reply_)
        return;
    if (reply_->error() == QNetworkReply::NoError) {
        finish(End::Done, QString());
        return;
    }
    // The transfer time-out aborts the reply as "operation canceled".
    if (reply_->error() == QNetworkReply::OperationCanceledError ||
        reply_->error() == QNetworkReply::TimeoutError) {
        finish(End::TimedOut, tx(Tx::UpdateTimedOut).arg(url_.host()));
        return;
    }
    // An HTTP error status is reported by its number by the owner; others by their cause.
    if (status_ >= 400) {
        finish(End::Done, QString());
        return;
    }
    // Once the answer began, the cause is the broken transfer, not an unreachable server.
    if (status_ >= 200 && status_ < 300) {
        finish(End::Failed, reply_->errorString());
        return;
    }
    finish(End::Failed, tx(Tx::UpdateServerUnreachable).arg(reply_->errorString()));
}

// reply_ is cleared before finished is emitted, so isRunning() is already false in its handlers.
// On success it is briefly restored, so that a dataReceived handler can still take the last
// buffered bytes through readAvailable().
void HttpTransfer::finish(End end, const QString& message) {
    ended_ = true;
    connectTimer_.stop();
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    if (r) {
        // Whatever is still buffered is read before the reply goes.
        r->disconnect(this);
        if (end == End::Done && r->bytesAvailable() > 0) {
            reply_ = r;
            emit dataReceived();
            reply_ = nullptr;
        }
        // Only a reply that has not finished is aborted; a finished one is just scheduled for
        // deletion.
        if (!r->isFinished())
            r->abort();
        r->deleteLater();
    }
    emit finished(end, message);
}

} // namespace update
