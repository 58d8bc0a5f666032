/*
 * Connects a PlayControl to desktop media controls over the session bus. MprisRoot answers the
 * application calls through its onRaise and onQuit callbacks, while MprisPlayer passes transport
 * calls to the PlayControl and reads its state back. MprisPlayer keeps the current track's
 * metadata map and a counter that gives each new track a fresh id; PlayControl signals refresh
 * that map or the status, and each change goes out as one PropertiesChanged signal. registerMpris
 * builds both adaptors on the host object before it registers the object path and the service
 * name.
 */
#include "playback/u_mpris.h"

#include "base/FileOps.h"
#include "playback/PlayControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

} // namespace

MprisRoot::MprisRoot(QObject* parent) : QDBusAbstractAdaptor(parent) {}

QStringList MprisRoot::mimeTypes() const {
    return {QStringLiteral("audio/mpeg"),     QStringLiteral("audio/ogg"),
            QStringLiteral("audio/flac"),     QStringLiteral("audio/x-wav"),
            QStringLiteral("audio/x-ms-wma"), QStringLiteral("audio/opus"),
            QStringLiteral("audio/mp4"),      QStringLiteral("audio/midi")};
}

// Raise and Quit do nothing until the window sets the matching callback.
void MprisRoot::Raise() {
    if (onRaise)
        onRaise();
}

void MprisRoot::Quit() {
    if (onQuit)
        onQuit();
}

MprisPlayer::MprisPlayer(QObject* parent, PlayControl* player)
    : QDBusAbstractAdaptor(parent), player_(player) {
    // Pausing and stopping change only the status, so only PlaybackStatus is sent again.
    connect(player_, &PlayControl::pausedChanged, this, [this] { announceStatus(); });
    connect(player_, &PlayControl::stopped, this, [this] { announceStatus(); });
    connect(player_, &PlayControl::titleStarted, this,
            [this](int, const QString& path, int length) {
                // A started title gets metadata from its path alone, so the file name serves as
                // title until a later setTrackInfo call brings the tags.
                setTrackInfo(path, QString(), QString(), QString(), length);
            });
    // The same track, now with its measured length.
    connect(player_, &PlayControl::lengthChanged, this, [this](int length) {
        // Before any title has started there is no track to update, so a length change is dropped
        // instead of publishing a map that holds only a length.
        if (metadata_.isEmpty())
            return;
        // MPRIS lengths are microseconds: 215 seconds become 215000000. Converting to qlonglong
        // before the multiply keeps the product from overflowing an int.
        metadata_.insert(QStringLiteral("mpris:length"), qlonglong(length) * 1000000);
        announce({{QStringLiteral("Metadata"), metadata_}});
    });
}

QString MprisPlayer::playbackStatus() const {
    // Playing is tested before Paused; anything else, including no title at all, reads as Stopped.
    if (player_->isPlaying())
        return QStringLiteral("Playing");
    if (player_->isPaused())
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

qlonglong MprisPlayer::position() const {
    // Only whole seconds come from the player, so the reported position moves in steps of 1000000.
    return qlonglong(player_->positionSeconds()) * 1000000;
}

void MprisPlayer::setTrackInfo(const QString& path, const QString& title, const QString& artist,
                               const QString& album, int lengthSeconds) {
    QVariantMap m;
    // The counter rises on every call, so each call gets a new track id even for the same path;
    // SetPosition compares against the id stored here.
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(
                 QDBusObjectPath(QStringLiteral("/org/vaskelo/track/%1").arg(++trackNumber_))));
    m.insert(QStringLiteral("mpris:length"), qlonglong(lengthSeconds) * 1000000);
    m.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
    m.insert(QStringLiteral("xesam:title"),
             title.isEmpty() ? path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) : title);
    if (!artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    if (!album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), album);
    metadata_ = m;
    announce({{QStringLiteral("Metadata"), metadata_},
              {QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void MprisPlayer::announce(const QVariantMap& changed) {
    // The properties declare no notify signal, so the change is sent by hand: interface name,
    // changed values and an empty list of invalidated names.
    QDBusMessage msg =
        QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    msg << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    QDBusConnection::sessionBus().send(msg);
}

void MprisPlayer::announceStatus() {
    announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void MprisPlayer::Play() {
    // The status is read back after each command, so clients see the state the player reached
    // rather than the one asked for.
    player_->play();
    announceStatus();
}

void MprisPlayer::Pause() {
    // Pause acts only while playing; in any other state the call just repeats the current status.
    if (player_->isPlaying())
        player_->pause();
    announceStatus();
}

void MprisPlayer::PlayPause() {
    player_->playPause();
    announceStatus();
}

void MprisPlayer::Stop() {
    player_->stop();
    announceStatus();
}

void MprisPlayer::Next() {
    if (onNext)
        onNext();
}

void MprisPlayer::Previous() {
    if (onPrevious)
        onPrevious();
}

void MprisPlayer::Seek(qlonglong offset) {
    // The offset is cut to whole seconds toward zero: at 30 s an offset of -45000000 gives -15,
    // clamped to 0. Offsets under one second, like 500000, seek to the current second.
    const int target = qMax(0, player_->positionSeconds() + int(offset / 1000000));
    player_->seekTo(target);
    // The target, not the position read back: a seek may land a moment later.
    emit Seeked(qlonglong(target) * 1000000);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& track, qlonglong pos) {
    // A request for any track but the current one is ignored, as MPRIS asks for stale track ids.
    if (track.path() !=
        metadata_.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path())
        return;
    const int target = qMax(0, int(pos / 1000000));
    player_->seekTo(target);
    emit Seeked(qlonglong(target) * 1000000);
}

bool registerMpris(QObject* host, PlayControl* player, const QString& busName, MprisRoot** root,
                   MprisPlayer** playerAdaptor) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is created and false is returned.
    if (!bus.isConnected())
        return false;
    // Both adaptors are children of host and must exist before registerObject, which exports the
    // adaptors found on the object.
    auto* r = new MprisRoot(host);
    auto* p = new MprisPlayer(host, player);
    // The out pointers are filled even when the registration below fails.
    if (root)
        *root = r;
    if (playerAdaptor)
        *playerAdaptor = p;
    if (!bus.registerObject(kPath, host))
        return false;
    // An empty busName falls back to the built-in service name.
    return bus.registerService(busName.isEmpty() ? QStringLiteral("org.mpris.MediaPlayer2.vaskelo")
                                                 : busName);
}
