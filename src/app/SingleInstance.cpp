#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <memory>
#include <unistd.h>

namespace {
constexpr char kAck[] = "done\n";
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    return QStringLiteral("vaskelo-instance-") + QString::number(::getuid());
}

bool SingleInstance::claim() {
    // The lock decides who is first, even when two starts race; a lock left by a crashed
    // instance is recognised by its dead owner and taken over.
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name_ +
                                        QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(100)) {
        lock_.reset();
        return false;
    }
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        delete server_;
        server_ = nullptr;
        lock_.reset();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::handOver(const QString& argument, int timeoutMs) const {
    if (argument.isEmpty())
        return false;
    QLocalSocket sock;
    sock.connectToServer(name_);
    if (!sock.waitForConnected(timeoutMs))
        return false;
    const QByteArray utf8 = argument.toUtf8();
    QByteArray msg;
    QDataStream(&msg, QIODevice::WriteOnly) << quint32(utf8.size());
    msg += utf8;
    sock.write(msg);
    if (!sock.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!sock.waitForReadyRead(timeoutMs))
            return false;
        reply += sock.readAll();
    }
    return reply == kAck;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* sock = server_->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        auto pending = std::make_shared<QByteArray>();
        connect(sock, &QLocalSocket::readyRead, this, [this, sock, pending] {
            QByteArray& buf = *pending;
            buf += sock->readAll();
            if (buf.size() < 4)
                return;
            quint32 len = 0;
            QDataStream(buf.left(4)) >> len;
            if (len > 64 * 1024) { // nobody sends a path that long; drop the caller
                sock->abort();
                return;
            }
            if (quint32(buf.size()) < 4 + len)
                return;
            // Names are taken exactly as sent: a file may really begin or end with a blank.
            const QString path = QString::fromUtf8(buf.mid(4, len));
            buf.clear();
            // Acknowledged before the hand-over runs, so the second start never waits on a
            // message box that the hand-over may show.
            sock->write(kAck);
            sock->flush();
            if (!path.isEmpty())
                QTimer::singleShot(0, this, [this, path] { emit fileHandedOver(path); });
        });
    }
}
