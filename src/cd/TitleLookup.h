// Looking up a disc's titles: MusicBrainz first (disc id from libdiscid, the web service's
// JSON), CDDB second (HTTP or the CDDBP line protocol). Runs on the event loop of the thread
// that starts it, never blocking it, each server with a time-out.
#pragma once

#include "cd/CdDisc.h"
#include "cd/DiscTitles.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;
class QTimer;

namespace cd {

struct LookupSettings {
    QString cddbServer = QStringLiteral("gnudb.gnudb.org");
    int cddbPort = 80;
    QString cddbProtocol = QStringLiteral("http"); // "http" or "cddbp"
    QString cddbPath = QStringLiteral("/~cddb/cddb.cgi");
    QString musicBrainzServer = QStringLiteral("https://musicbrainz.org");
    QString coverArtServer = QStringLiteral("https://coverartarchive.org");
    bool useCddb = true;
    bool useMusicBrainz = true;
    int timeoutMs = 10000;
};
// From the settings file (section "settings").
LookupSettings readLookupSettings();

// The CDDB disc id and the query arguments "discid ntrks offset... seconds".
quint32 cddbDiscId(const CdToc& toc);
QString cddbQuery(const CdToc& toc);
// The MusicBrainz disc id of the audio session; empty when the table cannot give one.
QString musicBrainzDiscId(const CdToc& toc);

// The record of a MusicBrainz discid answer, in the CDDB form, with the extra fields.
// False when the answer holds no release with tracks.
bool titlesFromMusicBrainz(const QByteArray& json, const QString& discId, int trackCount,
                           DiscTitles* out);

// The release's front cover from the Cover Art Archive (JPEG or PNG), fetched on a local event
// loop so the window keeps painting; false with a reason when there is none.
bool fetchFrontCover(const LookupSettings& settings, const QString& releaseId, QByteArray* picture,
                     QString* mime, QString* error);

class TitleLookup : public QObject {
    Q_OBJECT
public:
    explicit TitleLookup(QObject* parent = nullptr);
    ~TitleLookup() override;

    // Starts the lookup; finished() comes once, also when every server failed (source None,
    // with the reasons in errors()).
    void start(const CdToc& toc, const LookupSettings& settings);
    void cancel();
    bool isRunning() const { return running_; }
    const QStringList& errors() const { return errors_; }

    // Runs a lookup to its end on a local event loop (the command-line tool).
    static DiscTitles lookupNow(const CdToc& toc, const LookupSettings& settings,
                                QStringList* errors = nullptr);

signals:
    void finished(const cd::DiscTitles& titles);

private:
    void startMusicBrainz();
    void startCddb();
    void startCddbHttp();
    QUrl cddbHttpUrl(const QString& command) const;
    void startCddbp();
    void onCddbHttpReply(QNetworkReply* reply, bool readStep);
    void onCddbpLine(const QByteArray& line);
    void cddbAnswered(const QByteArray& firstLine, const QList<QByteArray>& body, bool readStep);
    void fail(const QString& why);
    void finish(const DiscTitles& t);
    void armTimer(const std::function<void()>& onTimeout);
    QNetworkReply* get(const QUrl& url);

    CdToc toc_;
    LookupSettings settings_;
    QNetworkAccessManager* net_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTcpSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    QByteArray socketBuffer_;
    int cddbpStep_ = 0;
    QByteArray cddbpFirst_;
    QList<QByteArray> cddbpBody_;
    bool cddbpInBody_ = false;
    bool triedCddb_ = false;
    bool running_ = false;
    QStringList errors_;
};

} // namespace cd
