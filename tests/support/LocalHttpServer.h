// A small HTTP server on 127.0.0.1 in its own thread, so a test can talk to it from its own
// event loop or from a program it starts and waits for. Each path answers as its route says:
// status, body, with or without a length, late, or stalling after some bytes.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace testsupport {

struct HttpRoute {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    bool withLength = true;    // else the body ends when the connection closes
    qint64 claimedLength = -1; // a Content-Length other than the body's (a cut-off transfer)
    int delayMs = 0;           // before the headers
    qint64 stallAfter = -1;    // send this many body bytes, then keep the connection silent
    QByteArray location;       // a Location header (redirects)

    explicit HttpRoute(const QByteArray& b = {}) : body(b) {}
    HttpRoute& answer(int code, const QByteArray& text) {
        status = code;
        reason = text;
        return *this;
    }
    HttpRoute& noLength() {
        withLength = false;
        return *this;
    }
    HttpRoute& claiming(qint64 n) {
        claimedLength = n;
        return *this;
    }
    HttpRoute& late(int ms) {
        delayMs = ms;
        return *this;
    }
    HttpRoute& stallingAfter(qint64 n) {
        stallAfter = n;
        return *this;
    }
    HttpRoute& redirectTo(const QByteArray& to) {
        location = to;
        return answer(302, "Found");
    }
};

class LocalHttpServer {
public:
    LocalHttpServer() {
        // Event loops, the server thread's included, need the application object.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "http-test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        thread_.start();
        server_ = new QTcpServer;
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            server_,
            [this] {
                QObject::connect(server_, &QTcpServer::newConnection, server_,
                                 [this] { accept(); });
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~LocalHttpServer() {
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const QByteArray& path, const HttpRoute& r) {
        QMutexLocker lock(&mutex_);
        routes_[path] = r;
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_.load()).arg(path);
    }
    int requests() const { return requests_.load(); }

private:
    void accept() {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                if (buffer->contains("\r\n\r\n"))
                    return;
                *buffer += s->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                ++requests_;
                const QByteArray path = buffer->split(' ').value(1);
                HttpRoute r;
                {
                    QMutexLocker lock(&mutex_);
                    r = routes_.value(path, HttpRoute("none").answer(404, "Not Found"));
                }
                QTimer::singleShot(r.delayMs, s, [s, r] { answer(s, r); });
            });
        }
    }

    static void answer(QTcpSocket* s, const HttpRoute& r) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (r.withLength)
            head += "Content-Length: " +
                    QByteArray::number(r.claimedLength >= 0 ? r.claimedLength : r.body.size()) +
                    "\r\n";
        if (!r.location.isEmpty())
            head += "Location: " + r.location + "\r\n";
        s->write(head + "\r\n");
        if (r.stallAfter >= 0) {
            s->write(r.body.left(r.stallAfter));
            return; // the connection stays open and silent
        }
        s->write(r.body);
        s->disconnectFromHost();
    }

    QThread thread_;
    QTcpServer* server_ = nullptr;
    std::atomic<int> port_{0};
    std::atomic<int> requests_{0};
    QMutex mutex_;
    QHash<QByteArray, HttpRoute> routes_;
};

} // namespace testsupport
