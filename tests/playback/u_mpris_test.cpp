// The transport as an MPRIS2 player on a private session bus started by the test.
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playback/u_mpris.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A list with a single row. folder and fileName split the stored path at its last '/', and the
// folder keeps its trailing slash.
class OneRow : public ITitleList {
public:
    QString file;
    int sel = 0;
    int count() const override { return 1; }
    int selected() const override { return sel; }
    void select(int row) override { sel = row; }
    QString folder(int) const override { return file.left(file.lastIndexOf('/') + 1); }
    QString fileName(int) const override { return file.mid(file.lastIndexOf('/') + 1); }
};

// A call on another connection, waited for while this process serves it. No proxy object:
// its introspection would block on this very process.
QVariant callAndWait(QDBusConnection& client, const QString& service, const QString& member,
                     bool property = false) {
    const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    // For a property, the call is Properties.Get on the player interface with the property name;
    // otherwise it calls the member on the player interface directly.
    QDBusMessage msg =
        property ? QDBusMessage::createMethodCall(service, path,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"))
                       << player << member
                 : QDBusMessage::createMethodCall(service, path, player, member);
    QDBusPendingCallWatcher watcher(client.asyncCall(msg));
    QElapsedTimer t;
    t.start();
    // Events are pumped while waiting so this process can answer the call made to its own service.
    // After 5 s it gives up.
    while (!watcher.isFinished() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // On a timeout or error the result is an invalid QVariant, which the isValid checks below
    // detect.
    if (!watcher.isFinished() || watcher.isError())
        return {};
    const QList<QVariant> args = watcher.reply().arguments();
    if (args.isEmpty())
        return QStringLiteral("<void>");
    // Properties.Get wraps its answer in a D-Bus variant; the actual value is taken out of it.
    return property ? args.first().value<QDBusVariant>().variant() : args.first();
}

} // namespace

TEST(Mpris, PlayPauseOverAPrivateBus) {
    if (!testsupport::haveProgram(QStringLiteral("dbus-daemon")))
        GTEST_SKIP() << "dbus-daemon is not installed: no private session bus";
    QProcess daemon;
    // The daemon prints its address on its first line. Setting DBUS_SESSION_BUS_ADDRESS to that
    // address makes session-bus connections in this process reach the private daemon, not the
    // user's bus.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address")});
    if (!daemon.waitForReadyRead(5000))
        GTEST_SKIP() << "the private session bus did not start";
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    int argc = 1;
    char name[] = "u_mpris_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    testsupport::ScratchHome home;
    // BASS device 0 is the no-sound device, so playback runs without audio hardware.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    setMessageSink([](const QString&, const QString&, MessageIcon) {});
    OneRow list;
    list.file = home.path() + QStringLiteral("tone.mp3");
    ASSERT_TRUE(testsupport::makeTone(list.file, 5.0));

    QObject host;
    PlayControl player(&list);
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.vaskelo_test");
    // The player is registered under a service name used only by this test.
    ASSERT_TRUE(registerMpris(&host, &player, service));

    // A second, named connection acts as the remote controller, so its calls pass through the
    // daemon.
    QDBusConnection client =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    auto call = [&](const char* member, bool property = false) {
        return callAndWait(client, service, QString::fromLatin1(member), property);
    };

    // Each PlayPause toggles the status, so the expected order is Stopped, Playing, then Paused.
    // Stop returns to Stopped.
    EXPECT_EQ(call("PlaybackStatus", true).toString(), QStringLiteral("Stopped"));
    EXPECT_TRUE(call("PlayPause").isValid());
    EXPECT_EQ(call("PlaybackStatus", true).toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(call("PlayPause").isValid());
    EXPECT_EQ(call("PlaybackStatus", true).toString(), QStringLiteral("Paused"));
    const QVariantMap meta = qdbus_cast<QVariantMap>(call("Metadata", true));
    // The title in the metadata is the file name without its folder.
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("tone.mp3"));
    EXPECT_TRUE(call("Stop").isValid());
    EXPECT_EQ(call("PlaybackStatus", true).toString(), QStringLiteral("Stopped"));

    // The client connection, BASS and the daemon are released in turn, because the test started
    // all three itself.
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    BASS_Free();
    daemon.kill();
    daemon.waitForFinished();
}
