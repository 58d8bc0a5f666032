// Test peer: "serve NAME" claims the instance and prints every hand-over, quitting after
// the first; "send NAME ARG" is a second start handing ARG over.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    SingleInstance si(a[2]);
    if (a[1] == QLatin1String("serve")) {
        if (!si.claim())
            return 3;
        QObject::connect(&si, &SingleInstance::fileHandedOver, [&](const QString& p) {
            std::printf("got:%s\n", p.toUtf8().constData());
            std::fflush(stdout);
            QTimer::singleShot(100, &app, &QCoreApplication::quit);
        });
        std::printf("ready\n");
        std::fflush(stdout);
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (si.claim())
        return 4; // nobody was running
    return si.handOver(a.size() > 3 ? a[3] : QString()) ? 0 : 5;
}
