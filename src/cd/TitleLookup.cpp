/*
 * Finds a disc's album and track titles over the network and turns them into a CDDB-style record.
 * start() tries MusicBrainz first when it is enabled, sending the libdiscid id and parsing the
 * JSON answer with titlesFromMusicBrainz; a failure there adds a reason to errors_ and falls back
 * to CDDB. CDDB runs either over HTTP through the shared get() or over a raw socket, driven line
 * by line by onCddbpLine. Both CDDB paths meet in cddbAnswered, which first turns a query answer
 * into a "cddb read" command and then turns the read answer into the record. Every request arms
 * the one single-shot timer, and fail() or finish() ends the run, with finished emitted once per
 * start.
 */
#include "cd/TitleLookup.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Version.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <discid/discid.h>

namespace cd {

namespace {

// Offsets in the table count from sector 0, but CDDB and MusicBrainz count from the start of the
// lead-in, so 150 is added to every offset; 75 sectors make one second.
constexpr int kLeadIn = 150;           // the two seconds before sector 0
constexpr int kSessionGap = 11400;     // lead-out and lead-in between the sessions of a CD-Extra
// The read limit for every lookup answer; network replies and the CDDBP socket buffer are both
// checked against it.
constexpr qint64 kMaxAnswer = 1 << 20; // no disc's titles need more; a bigger answer is garbage

QByteArray clientVersion() {
    return programVersion().toLatin1();
}

// The artist names of an artist-credit array, joined as the service means them to be read.
QString credit(const QJsonValue& v) {
    QString s;
    // Each entry adds its name followed by its joinphrase, so "A" with " & " followed by "B" gives
    // "A & B".
    for (const QJsonValue& c : v.toArray())
        s += c.toObject().value(QLatin1String("name")).toString() +
             c.toObject().value(QLatin1String("joinphrase")).toString();
    return s;
}

// A value for one record line: line breaks would start a new key.
QString oneLine(QString s) {
    // Both carriage return and newline become spaces because the record ends its lines with "\r"
    // and CDDB text uses "\n".
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

LookupSettings readLookupSettings() {
    using namespace SettingsKeys;
    LookupSettings s;
    // Each value falls back to the LookupSettings default when its key is missing. The protocol is
    // lowercased so the comparison with "cddbp" in startCddb matches whatever its case.
    s.cddbServer = iniString(kSettings, kCddbServer, s.cddbServer).trimmed();
    s.cddbPort = iniInt(kSettings, kCddbPort, s.cddbPort);
    s.cddbProtocol = iniString(kSettings, kCddbProtocol, s.cddbProtocol).trimmed().toLower();
    s.cddbPath = iniString(kSettings, kCddbPath, s.cddbPath).trimmed();
    s.musicBrainzServer = iniString(kSettings, kMusicBrainzServer, s.musicBrainzServer).trimmed();
    s.coverArtServer = iniString(kSettings, kCoverArtServer, s.coverArtServer).trimmed();
    // A service is on only when its flag is 1 (a missing flag counts as 1) and a server name is
    // set; any other flag value turns it off.
    s.useCddb = iniInt(kSettings, kCddbEnabled, 1) == 1 && !s.cddbServer.isEmpty();
    s.useMusicBrainz =
        iniInt(kSettings, kMusicBrainzEnabled, 1) == 1 && !s.musicBrainzServer.isEmpty();
    // The setting is in seconds, clamped to 1..120 and stored in milliseconds: 0 becomes 1000 and
    // 300 becomes 120000.
    s.timeoutMs = qBound(1, iniInt(kSettings, kCdLookupTimeout, 10), 120) * 1000;
    return s;
}

quint32 cddbDiscId(const CdToc& toc) {
    // An empty table gives id 0, so tracks.first() below is never read on an empty list.
    if (toc.tracks.isEmpty())
        return 0;
    quint32 n = 0;
    // Sums the decimal digits of each track's start in whole seconds from the lead-in. A track at
    // LSN 0 is at second 2 and adds 2; a track at LSN 16350 is at second (16350+150)/75 = 220 and
    // adds 2+2+0 = 4.
    for (const CdTrack& t : toc.tracks)
        for (int s = (t.firstLsn + kLeadIn) / 75; s > 0; s /= 10)
            n += quint32(s % 10);
    // The playing time in seconds from the first track to the lead-out, with both ends rounded
    // down to whole seconds.
    const int total =
        (toc.leadoutLsn + kLeadIn) / 75 - (toc.tracks.first().firstLsn + kLeadIn) / 75;
    // The digit sum modulo 255 goes in the top byte, the seconds in the middle bits and the track
    // count in the low byte: a sum of 6, 3000 seconds and 2 tracks give 0x060BB802.
    return ((n % 0xff) << 24) | (quint32(total) << 8) | quint32(toc.tracks.size());
}

QString cddbQuery(const CdToc& toc) {
    // The id is written as eight lowercase hex digits, padded with zeros.
    QStringList parts{QStringLiteral("%1").arg(cddbDiscId(toc), 8, 16, QLatin1Char('0')),
                      QString::number(toc.tracks.size())};
    // Track offsets are frames counted from the lead-in, while the last value is the disc length
    // in whole seconds.
    for (const CdTrack& t : toc.tracks)
        parts << QString::number(t.firstLsn + kLeadIn);
    parts << QString::number((toc.leadoutLsn + kLeadIn) / 75);
    return parts.join(QLatin1Char(' '));
}

QString musicBrainzDiscId(const CdToc& toc) {
    // The id covers the audio session: a data track at the end belongs to the second one.
    int last = int(toc.tracks.size()) - 1;
    int leadout = toc.leadoutLsn;
    // Walks back over data tracks at the end. For each one dropped, the audio lead-out is put
    // 11400 sectors before that track's start, unless this would land at or before the previous
    // track's start; then the data track's own start is used. A data track at 200000 after a track
    // at 150000 gives a lead-out of 188600.
    while (last >= 0 && toc.tracks[last].data) {
        const int dataStart = toc.tracks[last].firstLsn;
        --last;
        if (last >= 0)
            leadout = dataStart - kSessionGap > toc.tracks[last].firstLsn ? dataStart - kSessionGap
                                                                          : dataStart;
    }
    // Track numbers above 99 have no slot in offsets; a table that is all data, or whose audio
    // tracks would pass 99, gives no id.
    if (last < 0 || toc.tracks.first().number + last > 99)
        return {};
    // offsets[0] holds the lead-out and offsets[n] the start of track n, all with the lead-in
    // added, as discid_put takes them; the slots below the first track number stay zero.
    int offsets[100] = {};
    offsets[0] = leadout + kLeadIn;
    for (int i = 0; i <= last; ++i)
        offsets[toc.tracks.first().number + i] = toc.tracks[i].firstLsn + kLeadIn;
    DiscId* d = discid_new();
    QString id;
    // When discid_put fails, id stays empty, which startMusicBrainz treats as no id. The handle is
    // freed on both paths.
    if (discid_put(d, toc.tracks.first().number, toc.tracks.first().number + last, offsets))
        id = QString::fromLatin1(discid_get_id(d));
    discid_free(d);
    return id;
}

bool titlesFromMusicBrainz(const QByteArray& json, const QString& discId, int trackCount,
                           DiscTitles* out) {
    // A malformed answer gives an empty array, so the loop does not run and the result is false.
    const QJsonArray releases =
        QJsonDocument::fromJson(json).object().value(QLatin1String("releases")).toArray();
    // Releases are tried in order, and the first one whose chosen medium has tracks is taken.
    for (const QJsonValue& rv : releases) {
        const QJsonObject release = rv.toObject();
        const QJsonArray media = release.value(QLatin1String("media")).toArray();
        // The medium holding this disc id; a release may be a box of several discs.
        QJsonObject medium;
        // When several media carry the id, the last match is kept.
        for (const QJsonValue& mv : media) {
            for (const QJsonValue& dv : mv.toObject().value(QLatin1String("discs")).toArray())
                if (dv.toObject().value(QLatin1String("id")).toString() == discId)
                    medium = mv.toObject();
        }
        // A release with one medium is used even when its disc list does not name this id. A
        // release with several media and no match leaves medium empty and is skipped.
        if (medium.isEmpty() && media.size() == 1)
            medium = media.first().toObject();
        const QJsonArray tracks = medium.value(QLatin1String("tracks")).toArray();
        if (tracks.isEmpty())
            continue;
        DiscTitles t;
        t.source = TitleSource::MusicBrainz;
        t.albumArtist = oneLine(credit(release.value(QLatin1String("artist-credit"))));
        t.releaseId = release.value(QLatin1String("id")).toString();
        const QString album = oneLine(release.value(QLatin1String("title")).toString());
        // The record uses the CDDB key=value form with "\r" after each line. DGENRE stays empty
        // because no genre is read from the answer.
        t.record = QStringLiteral("DTITLE=%1 / %2\r").arg(t.albumArtist, album);
        // Only the year is kept: "1999-03-01" gives "1999", and a missing date gives an empty
        // DYEAR.
        const QString year = release.value(QLatin1String("date")).toString().left(4);
        t.record += QStringLiteral("DYEAR=%1\r").arg(year);
        t.record += QStringLiteral("DGENRE=\r");
        // Titles are numbered by the table's track count, not the medium's, and matched by their
        // 1-based "position": position 1 becomes TTITLE0. A table track with no matching entry
        // gets an empty title and the album artist.
        for (int i = 0; i < trackCount; ++i) {
            QString title, artist;
            for (const QJsonValue& tv : tracks) {
                const QJsonObject o = tv.toObject();
                if (o.value(QLatin1String("position")).toInt() == i + 1) {
                    title = o.value(QLatin1String("title")).toString();
                    const QJsonObject rec = o.value(QLatin1String("recording")).toObject();
                    if (title.isEmpty())
                        title = rec.value(QLatin1String("title")).toString();
                    // The track's own artist credit wins over its recording's.
                    artist = credit(o.contains(QLatin1String("artist-credit"))
                                        ? o.value(QLatin1String("artist-credit"))
                                        : rec.value(QLatin1String("artist-credit")));
                }
            }
            t.record += QStringLiteral("TTITLE%1=%2\r").arg(i).arg(oneLine(title));
            // trackArtists gets one entry per table track in order, so its index matches the
            // TTITLE number.
            t.trackArtists << oneLine(artist.isEmpty() ? t.albumArtist : artist);
        }
        *out = t;
        return true;
    }
    return false;
}

bool fetchFrontCover(const LookupSettings& settings, const QString& releaseId, QByteArray* picture,
                     QString* mime, QString* error) {
    // The id goes into a path: only the letters, digits and dashes of a MusicBrainz id.
    static const QRegularExpression idForm(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    // Any other id, an empty one included, is refused before a request is built.
    if (!idForm.match(releaseId).hasMatch()) {
        *error = QStringLiteral("no release to fetch a cover for");
        return false;
    }
    constexpr qint64 kMaxCover = 16 * 1024 * 1024;
    // A local manager and event loop make this call block for its caller while events still run.
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(settings.coverArtServer + QStringLiteral("/release/") + releaseId +
                                 QStringLiteral("/front")));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("Vaskelo/") + clientVersion() + " ( local desktop player )");
    request.setTransferTimeout(settings.timeoutMs);
    QNetworkReply* reply = net.get(request);
    // Cuts the download once it passes 16 MiB; the abort ends the reply with an error, which the
    // check below reports.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > kMaxCover)
                             reply->abort();
                     });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, so the loop is entered only
    // while it is still pending.
    if (!reply->isFinished())
        loop.exec();
    // deleteLater keeps the reply readable below; it is destroyed the next time events are
    // processed.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        *error = QStringLiteral("Cover Art Archive: ") + reply->errorString();
        return false;
    }
    const QByteArray data = reply->read(kMaxCover + 1);
    // The type is judged by the first bytes of the data, not by any header; anything else is
    // refused.
    if (data.startsWith("\xFF\xD8\xFF"))
        *mime = QStringLiteral("image/jpeg");
    else if (data.startsWith("\x89PNG\r\n\x1a\n"))
        *mime = QStringLiteral("image/png");
    else {
        *error = QStringLiteral("Cover Art Archive: the answer is no JPEG or PNG picture");
        return false;
    }
    *picture = data;
    return true;
}

TitleLookup::TitleLookup(QObject* parent) : QObject(parent) {
    // Both objects are children of the lookup and die with it. The one timer is reused for every
    // step.
    net_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
}

TitleLookup::~TitleLookup() {
    // Cancelling here stops a pending reply or socket from calling back into the destroyed object.
    cancel();
}

void TitleLookup::start(const CdToc& toc, const LookupSettings& settings) {
    // Any running lookup is torn down and the errors are cleared, so errors() holds only this
    // run's reasons.
    cancel();
    toc_ = toc;
    settings_ = settings;
    errors_.clear();
    triedCddb_ = false;
    running_ = true;
    // With MusicBrainz off, CDDB is the first and only step.
    if (settings_.useMusicBrainz)
        startMusicBrainz();
    else
        startCddb();
}

void TitleLookup::cancel() {
    timer_->stop();
    // Dropping the timer's connections keeps an earlier step's time-out handler from firing.
    timer_->disconnect();
    if (reply_) {
        // The reply is disconnected from this object before the abort so that its signals do not
        // run the lookup's handlers.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // cancel ends the run without emitting finished.
    running_ = false;
}

void TitleLookup::armTimer(const std::function<void()>& onTimeout) {
    // Only one time-out is ever pending: each step replaces the previous handler before restarting
    // the timer.
    timer_->disconnect();
    connect(timer_, &QTimer::timeout, this, onTimeout);
    timer_->start(settings_.timeoutMs);
}

QNetworkReply* TitleLookup::get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("Vaskelo/") + clientVersion() + " ( local desktop player )");
    request.setRawHeader("Accept", "application/json");
    // Besides Qt's own transfer time-out, the lookup timer aborts the reply after the same
    // interval. The abort ends the reply with an error, which its finished handler deals with.
    request.setTransferTimeout(settings_.timeoutMs);
    QNetworkReply* r = net_->get(request);
    // reply_ is a QPointer, so the timer's handler sees null once the reply has been deleted.
    reply_ = r;
    armTimer([this] {
        if (reply_)
            reply_->abort();
    });
    // An endless answer from a broken server is cut off instead of filling memory.
    connect(r, &QNetworkReply::downloadProgress, this, [r](qint64 received, qint64) {
        if (received > kMaxAnswer)
            r->abort();
    });
    return r;
}

void TitleLookup::startMusicBrainz() {
    const QString id = musicBrainzDiscId(toc_);
    // Without an id, MusicBrainz is skipped with a reason and CDDB is tried at once.
    if (id.isEmpty()) {
        errors_ << QStringLiteral("MusicBrainz: no disc id for this table of contents");
        startCddb();
        return;
    }
    QUrl url(settings_.musicBrainzServer + QStringLiteral("/ws/2/discid/") + id);
    // The artist credits and recordings carry the track titles and artists that
    // titlesFromMusicBrainz reads.
    url.setQuery(QStringLiteral("inc=artist-credits+recordings&fmt=json"));
    QNetworkReply* r = get(url);
    connect(r, &QNetworkReply::finished, this, [this, r, id] {
        // The timer is stopped first so it cannot abort a reply that has already finished.
        timer_->stop();
        r->deleteLater();
        DiscTitles t;
        // A transport error and an answer without a usable release both fall back to CDDB, with
        // the reason recorded.
        if (r->error() == QNetworkReply::NoError &&
            titlesFromMusicBrainz(r->read(kMaxAnswer), id, int(toc_.tracks.size()), &t)) {
            finish(t);
            return;
        }
        errors_ << QStringLiteral("MusicBrainz: %1")
                       .arg(r->error() == QNetworkReply::NoError
                                ? QStringLiteral("no release for the disc")
                                : r->errorString());
        startCddb();
    });
}

void TitleLookup::startCddb() {
    // triedCddb_ is set before any CDDB work, so fail() ends the run instead of starting CDDB
    // again.
    triedCddb_ = true;
    if (!settings_.useCddb) {
        // With CDDB off, the run ends with empty titles and any reasons already in errors_.
        finish(DiscTitles{});
        return;
    }
    // Any protocol other than "cddbp" uses HTTP.
    if (settings_.cddbProtocol == QLatin1String("cddbp"))
        startCddbp();
    else
        startCddbHttp();
}

void TitleLookup::startCddbHttp() {
    QNetworkReply* r = get(cddbHttpUrl(QStringLiteral("cddb query ") + cddbQuery(toc_)));
    connect(r, &QNetworkReply::finished, this, [this, r] { onCddbHttpReply(r, false); });
}

// One CDDB command over HTTP: the command, the greeting and the protocol level as the query,
// spaces written as "+" as the servers expect.
QUrl TitleLookup::cddbHttpUrl(const QString& command) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(settings_.cddbServer);
    url.setPort(settings_.cddbPort);
    url.setPath(settings_.cddbPath);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("cmd"), command);
    q.addQueryItem(QStringLiteral("hello"), QStringLiteral("vaskelo localhost Vaskelo ") +
                                                QString::fromLatin1(clientVersion()));
    q.addQueryItem(QStringLiteral("proto"), QStringLiteral("6"));
    // The encoded query writes spaces as %20; replacing them gives "cmd=cddb+query+...".
    url.setQuery(q.toString(QUrl::FullyEncoded).replace(QLatin1String("%20"), QLatin1String("+")));
    return url;
}

void TitleLookup::onCddbHttpReply(QNetworkReply* r, bool readStep) {
    timer_->stop();
    r->deleteLater();
    // A transport error goes to fail, which ends the run with empty titles because CDDB has
    // already been tried.
    if (r->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("CDDB: ") + r->errorString());
        return;
    }
    // Lines are split on "\n" with a trailing "\r" dropped, so either line ending works. The first
    // line carries the status code and the rest goes on as the body.
    QList<QByteArray> lines = r->read(kMaxAnswer).split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    const QByteArray first = lines.isEmpty() ? QByteArray() : lines.takeFirst();
    cddbAnswered(first, lines, readStep);
}

void TitleLookup::cddbAnswered(const QByteArray& first, const QList<QByteArray>& body,
                               bool readStep) {
    // The status code is the first three characters; a line that does not start with digits gives
    // 0, which matches no case below.
    const int code = first.left(3).toInt();
    QList<QByteArray> data;
    // The body ends at the first line holding a single dot, and anything after it is dropped.
    for (const QByteArray& l : body) {
        if (l == ".")
            break;
        data << l;
    }
    if (readStep) {
        if (code != 210) {
            fail(QStringLiteral("CDDB: the server gave no entry (%1)")
                     .arg(QString::fromLatin1(first.left(80))));
            return;
        }
        DiscTitles t;
        t.source = TitleSource::Cddb;
        t.record = recordFromXmcd(data.join('\n'));
        // An entry is accepted when it holds an album title or at least one track title.
        if (!t.record.contains(QLatin1String("DTITLE=")) &&
            !t.record.contains(QLatin1String("TTITLE"))) {
            fail(QStringLiteral("CDDB: the entry holds no titles"));
            return;
        }
        finish(t);
        return;
    }
    // "200 cat id title" is one match; 210 and 211 list matches, the first is taken.
    QByteArray match;
    // "200 rock 0a0bb802 Artist / Album" gives the words "rock" and "0a0bb802" as category and id.
    if (code == 200)
        match = first.mid(4);
    else if ((code == 210 || code == 211) && !data.isEmpty())
        match = data.first();
    const QList<QByteArray> words = match.simplified().split(' ');
    // Code 202 is reported as no match; any other answer without a category and an id is reported
    // with its first 80 characters.
    if (words.size() < 2 || words[0].isEmpty()) {
        fail(code == 202 ? QStringLiteral("CDDB: no match for the disc")
                         : QStringLiteral("CDDB: unexpected answer \"%1\"")
                               .arg(QString::fromLatin1(first.left(80))));
        return;
    }
    const QByteArray category = words[0], id = words[1];
    // A category or id with anything but letters and digits is not passed on to the server.
    for (char c : category + id)
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            fail(QStringLiteral("CDDB: unexpected answer \"%1\"")
                     .arg(QString::fromLatin1(match.left(80))));
            return;
        }
    const QString read = QStringLiteral("cddb read %1 %2")
                             .arg(QString::fromLatin1(category), QString::fromLatin1(id));
    // This function serves both transports. With an open socket, the read command is written on it
    // and step 4 marks the next answer as the read answer; otherwise a second HTTP request is
    // made.
    if (socket_) {
        cddbpStep_ = 4;
        socket_->write(read.toLatin1() + "\r\n");
        armTimer([this] { fail(QStringLiteral("CDDB: the server did not answer in time")); });
        return;
    }
    QNetworkReply* r = get(cddbHttpUrl(read));
    connect(r, &QNetworkReply::finished, this, [this, r] { onCddbHttpReply(r, true); });
}

void TitleLookup::startCddbp() {
    // Each CDDBP attempt gets a new socket, owned by this object, and cleared buffers.
    socket_ = new QTcpSocket(this);
    cddbpStep_ = 0;
    socketBuffer_.clear();
    cddbpBody_.clear();
    cddbpInBody_ = false;
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        socketBuffer_ += socket_->readAll();
        // The size check also stops a server that never sends a newline.
        if (socketBuffer_.size() > kMaxAnswer) {
            fail(QStringLiteral("CDDB: the answer is too long"));
            return;
        }
        int nl;
        // socket_ is checked on every round because handling a line can end the run through fail
        // or finish, which clear it.
        while (socket_ && (nl = int(socketBuffer_.indexOf('\n'))) >= 0) {
            QByteArray line = socketBuffer_.left(nl);
            socketBuffer_.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            onCddbpLine(line);
        }
    });
    connect(socket_, &QTcpSocket::errorOccurred, this,
            [this] { fail(QStringLiteral("CDDB: ") + socket_->errorString()); });
    armTimer([this] { fail(QStringLiteral("CDDB: the server did not answer in time")); });
    socket_->connectToHost(settings_.cddbServer, quint16(settings_.cddbPort));
}

void TitleLookup::onCddbpLine(const QByteArray& line) {
    // Inside a multi-line answer, lines are gathered until the single dot; then the whole answer
    // goes to cddbAnswered with its saved first line.
    if (cddbpInBody_) {
        if (line == ".") {
            cddbpInBody_ = false;
            const QByteArray first = cddbpFirst_;
            const QList<QByteArray> body = cddbpBody_;
            cddbpBody_.clear();
            cddbAnswered(first, body, cddbpStep_ == 4);
        } else {
            cddbpBody_ << line;
        }
        return;
    }
    const int code = line.left(3).toInt();
    // Each command moves the step on and rearms the time-out, so every server answer has its own
    // deadline.
    auto send = [this](const QByteArray& cmd, int step) {
        cddbpStep_ = step;
        socket_->write(cmd + "\r\n");
        armTimer([this] { fail(QStringLiteral("CDDB: the server did not answer in time")); });
    };
    // Step 0 waits for the banner, 1 for the answer to hello, 2 for the answer to proto, 3 for the
    // query answer and 4 for the read answer.
    switch (cddbpStep_) {
    case 0: // banner
        if (code != 200 && code != 201)
            return fail(QStringLiteral("CDDB: the server refused (%1)")
                            .arg(QString::fromLatin1(line.left(80))));
        return send("cddb hello vaskelo localhost Vaskelo " + clientVersion(), 1);
    case 1:
        // Besides 200, code 402 also lets the handshake go on.
        if (code != 200 && code != 402)
            return fail(QStringLiteral("CDDB: the server refused (%1)")
                            .arg(QString::fromLatin1(line.left(80))));
        return send("proto 6", 2);
    case 2: // an old server keeps its own level; the query still works
        return send("cddb query " + cddbQuery(toc_).toLatin1(), 3);
    case 3:
    case 4:
        // A second digit of 1, as in "210" or "211", marks an answer with a body; it is buffered
        // until the dot line.
        if (line.size() >= 2 && line[1] == '1') { // x1x: lines follow up to "."
            cddbpFirst_ = line;
            cddbpInBody_ = true;
            return;
        }
        // A one-line answer such as "200 cat id title" or "202" is handled at once with an empty
        // body.
        cddbAnswered(line, {}, cddbpStep_ == 4);
        return;
    default:
        return;
    }
}

void TitleLookup::fail(const QString& why) {
    errors_ << why;
    // The socket is dropped before any fallback, so its later signals cannot reach the handlers.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Until CDDB has been tried, a failure falls back to it; after that, the run ends with empty
    // titles and the collected reasons.
    if (!triedCddb_) {
        startCddb();
        return;
    }
    finish(DiscTitles{});
}

void TitleLookup::finish(const DiscTitles& t) {
    timer_->stop();
    timer_->disconnect();
    if (socket_) {
        socket_->disconnect(this);
        // On a CDDBP connection a quit command is written first; disconnectFromHost lets pending
        // data be sent before the connection closes.
        socket_->write("quit\r\n");
        socket_->disconnectFromHost();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    running_ = false;
    // Receivers already see isRunning() as false.
    emit finished(t);
}

DiscTitles TitleLookup::lookupNow(const CdToc& toc, const LookupSettings& settings,
                                  QStringList* errors) {
    TitleLookup lookup;
    DiscTitles result;
    QEventLoop loop;
    connect(&lookup, &TitleLookup::finished, &loop, [&](const DiscTitles& t) {
        result = t;
        loop.quit();
    });
    lookup.start(toc, settings);
    // start can finish at once, for example with both services off, and then emit before the loop
    // runs; in that case the loop is skipped, because exec would never be quit.
    if (lookup.isRunning())
        loop.exec();
    if (errors)
        *errors = lookup.errors();
    return result;
}

} // namespace cd
