// Disc images for the CD tests, made at test time from generated tones by our own script,
// and a local server that answers HTTP or line-protocol requests like a title server.
#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Failure messages show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace cdtest {

struct CdImage {
    QString cue;
    QString bin;
    QString raw(int track) const { // what a reader must return for the track
        return cue.left(cue.size() - 4) +
               QStringLiteral("-%1.raw").arg(track, 2, 10, QLatin1Char('0'));
    }
};

// Tracks as the script takes them: "audio:SECONDS:FREQUENCY[:PREGAP_SECTORS]", "data:SECTORS".
inline CdImage makeImage(const QString& folder, const QString& name, const QStringList& tracks) {
    const auto r = testsupport::run(
        QStringLiteral("/usr/bin/python3"),
        QStringList{testsupport::sourceDir() + QStringLiteral("/scripts/make-cd-image.py"), folder,
                    name} +
            tracks);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return CdImage{folder + name + QStringLiteral(".cue"), folder + name + QStringLiteral(".bin")};
}

// The three-track disc of most tests: the second track has a two-second pregap, which
// belongs to the first track when read.
inline CdImage threeTracks(const QString& folder) {
    return makeImage(folder, QStringLiteral("disc"),
                     {QStringLiteral("audio:2.5:440"), QStringLiteral("audio:3:660:150"),
                      QStringLiteral("audio:1.2:880")});
}

// Answers each connection with what reply() makes of the request's first line (HTTP) or of
// each line (line protocol, with a banner first). delayMs holds every answer back.
class LocalServer : public QObject {
public:
    enum Mode { Http, Lines };
    LocalServer(Mode mode, std::function<QByteArray(const QByteArray&)> reply, int delayMs = 0)
        : mode_(mode), reply_(std::move(reply)), delayMs_(delayMs) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                serve(s);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    const QList<QByteArray>& requests() const { return requests_; }

private:
    void answer(QTcpSocket* s, const QByteArray& bytes, bool close) {
        QTimer::singleShot(delayMs_, s, [s, bytes, close] {
            s->write(bytes);
            if (close)
                s->disconnectFromHost();
        });
    }
    void serve(QTcpSocket* s) {
        s->setParent(this);
        if (mode_ == Lines)
            answer(s, "201 local CDDBP server ready\r\n", false);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            buffer_[s] += s->readAll();
            int nl;
            while ((nl = int(buffer_[s].indexOf('\n'))) >= 0) {
                QByteArray line = buffer_[s].left(nl).trimmed();
                buffer_[s].remove(0, nl + 1);
                if (mode_ == Http) {
                    if (line.startsWith("GET ")) {
                        const QByteArray path = line.mid(4, line.lastIndexOf(' ') - 4);
                        requests_ << path;
                        const QByteArray body = reply_(path);
                        if (body.startsWith("HTTP/"))
                            answer(s, body, true);
                        else
                            answer(s,
                                   "HTTP/1.0 200 OK\r\nContent-Length: " +
                                       QByteArray::number(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body,
                                   true);
                    }
                } else if (!line.isEmpty()) {
                    requests_ << line;
                    if (line == "quit")
                        answer(s, "230 bye\r\n", true);
                    else
                        answer(s, reply_(line), false);
                }
            }
        });
    }
    Mode mode_;
    std::function<QByteArray(const QByteArray&)> reply_;
    int delayMs_;
    QTcpServer server_;
    QList<QByteArray> requests_;
    QMap<QTcpSocket*, QByteArray> buffer_;
};

// A CDDB read answer body in xmcd form, with the header lines a reader expects.
inline QByteArray xmcd(const QByteArray& lines) {
    return "# xmcd\n#\n# Track frame offsets:\n#\t150\n#\n# Revision: 1\n# Submitted via: test "
           "1.0\n#\n" +
           lines;
}

// A server answer for the CDDB commands: query finds "rock 1a2b3c4d", read gives entry.
inline QByteArray cddbAnswer(const QByteArray& request, const QByteArray& entry) {
    const QByteArray cmd = QByteArray::fromPercentEncoding(QByteArray(request).replace('+', ' '));
    if (cmd.contains("cddb query"))
        return "200 rock 1a2b3c4d Some Band / Some Album\r\n";
    if (cmd.contains("cddb read"))
        return "210 rock 1a2b3c4d CD database entry follows (until terminating `.')\r\n" + entry +
               "\r\n.\r\n";
    if (cmd.startsWith("cddb hello"))
        return "200 hello and welcome\r\n";
    if (cmd.startsWith("proto"))
        return "201 OK, CDDB protocol level now: 6\r\n";
    return "500 Unrecognized command\r\n";
}

} // namespace cdtest
