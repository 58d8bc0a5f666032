// Program entry: one instance per user; a second start hands its first argument over.
#include "app/SingleInstance.h"
#include "app/u_main.h"
#include "playback/PlayControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// A session that logs out, or a user's kill, ends the program as the Exit command does, so
// positions, the list and the settings backup are kept. The signals are caught from the very
// start; one that arrives while the window is still being built is acted on once it stands.
void catchTerminate() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

void exitOrderlyOnTerminate(TForm1& form) {
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        notifier->setEnabled(false);
        form.ac_beenden();
    });
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    catchTerminate();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vaskelo"));
    QApplication::setOrganizationName(QStringLiteral("vaskelo"));

    SingleInstance instance;
    if (!instance.claim()) {
        const QStringList args = app.arguments();
        // Resolved here: the running instance has another working folder.
        if (args.size() > 1)
            instance.handOver(QFileInfo(args.at(1)).absoluteFilePath());
        return 0;
    }

    TForm1 form;
    exitOrderlyOnTerminate(form);
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &form, &TForm1::WndParams);
    // For the start-up benchmark: report the time to the first painted window and end.
    if (qEnvironmentVariableIsSet("VASKELO_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(&form, &TForm1::firstPaintDone, &app, [&] {
            std::printf("first-paint-ms %lld\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            form.ac_beenden();
        });
    }
    // For the playback benchmark: end as the Exit command does once the title has played this
    // many seconds, the way `ffmpeg -t N` ends.
    bool exitOk = false;
    const int playSeconds = qEnvironmentVariableIntValue("VASKELO_EXIT_AFTER_PLAYING", &exitOk);
    if (exitOk && playSeconds > 0) {
        auto* watch = new QObject(&form);
        QObject::connect(form.player(), &PlayControl::positionChanged, watch,
                         [&form, watch, playSeconds](int seconds) {
                             if (seconds < playSeconds)
                                 return;
                             watch->deleteLater();
                             QTimer::singleShot(0, &form, &TForm1::ac_beenden);
                         });
    }
    form.show();
    return app.exec();
}
