/*
 * Starts a PulseAudio daemon for one test from a config written into a temporary folder, points
 * the process environment at it, and stops it by pid. The constructor leaves ok_ false on any
 * failure; stop relies on pid_, which stays 0 when no pid was read and is reset to 0 afterwards,
 * so a repeated stop does nothing.
 */
#include "support/PrivatePulse.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>

namespace testsupport {

PrivatePulse::PrivatePulse(int rate, const char* format) {
    // Without the program the object stays not ok and no environment is changed.
    if (!haveProgram(QStringLiteral("pulseaudio")))
        return;
    const QString d = dir_.path();
    for (const char* sub : {"/home", "/runtime", "/state"})
        QDir().mkpath(d + QLatin1String(sub));
    QFile::setPermissions(d + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString conf = d + QStringLiteral("/default.pa");
    // Qt's arg fills %1 first, so the folder goes into the socket path, the rate into %2 and the
    // format into %3.
    writeFile(conf, QStringLiteral("load-module module-null-sink sink_name=vsink rate=%2 format=%3 "
                                   "channels=2\n"
                                   "load-module module-native-protocol-unix auth-anonymous=1 "
                                   "socket=%1/native\n"
                                   "set-default-sink vsink\n")
                        .arg(d)
                        .arg(rate)
                        .arg(QString::fromLatin1(format))
                        .toUtf8());
    // Set before the daemon starts so it inherits them, and they stay for the clients of this
    // process.
    qputenv("HOME", (d + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (d + QStringLiteral("/runtime")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", (d + QStringLiteral("/runtime")).toUtf8());
    qputenv("PULSE_STATE_PATH", (d + QStringLiteral("/state")).toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + d + QStringLiteral("/native")).toUtf8());
    const auto r =
        run(QStringLiteral("pulseaudio"),
            {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-F"), conf,
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=yes")},
            15000);
    if (r.exitCode != 0)
        return;
    // With -D the command returns once the daemon has forked, so wait up to 100 × 50 ms = 5 s for
    // its socket to appear.
    for (int i = 0; i < 100 && !QFileInfo::exists(d + QStringLiteral("/native")); ++i)
        QThread::msleep(50);
    QFile pidFile(d + QStringLiteral("/runtime/pid"));
    if (pidFile.open(QIODevice::ReadOnly))
        pid_ = pidFile.readAll().trimmed().toInt();
    ok_ = QFileInfo::exists(d + QStringLiteral("/native"));
}

PrivatePulse::~PrivatePulse() {
    stop();
    qunsetenv("PULSE_SERVER");
}

void PrivatePulse::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // kill with signal 0 only probes whether the process still exists; it gets up to 5 s to
        // exit.
        for (int i = 0; i < 100 && ::kill(pid_, 0) == 0; ++i)
            QThread::msleep(50);
    }
    pid_ = 0;
}

} // namespace testsupport
