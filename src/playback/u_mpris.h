// The transport as an MPRIS2 player on the session bus, so media keys, the desktop's
// sound menu and the lock screen drive playback.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>

class PlayControl;

class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)
public:
    explicit MprisRoot(QObject* parent);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vaskelo"); }
    QString desktopEntry() const { return QStringLiteral("vaskelo"); }
    QStringList uriSchemes() const { return {QStringLiteral("file")}; }
    QStringList mimeTypes() const;

    std::function<void()> onRaise;
    std::function<void()> onQuit;

public slots:
    void Raise();
    void Quit();
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanControl READ yes)
public:
    MprisPlayer(QObject* parent, PlayControl* player);

    QString playbackStatus() const;
    QVariantMap metadata() const { return metadata_; }
    qlonglong position() const; // microseconds
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    bool yes() const { return true; }

    // Title, artist and album of the current title, once the tags are read.
    void setTrackInfo(const QString& path, const QString& title, const QString& artist,
                      const QString& album, int lengthSeconds);
    // Next and Previous follow the window's advance rules.
    std::function<void()> onNext;
    std::function<void()> onPrevious;

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetMicroseconds);
    void SetPosition(const QDBusObjectPath& track, qlonglong positionMicroseconds);

signals:
    void Seeked(qlonglong position);

private:
    void announce(const QVariantMap& changed);
    void announceStatus();

    PlayControl* player_;
    QVariantMap metadata_;
    int trackNumber_ = 0;
};

// Registers both interfaces on the given bus under org.mpris.MediaPlayer2.vaskelo.
// Returns false when the bus or the name is not available.
bool registerMpris(QObject* host, PlayControl* player, const QString& busName = QString(),
                   MprisRoot** root = nullptr, MprisPlayer** playerAdaptor = nullptr);
