// Program entry: one instance per user; a second start hands its first argument over.
#include "app/SingleInstance.h"
#include "app/u_main.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vaskelo"));
    QApplication::setOrganizationName(QStringLiteral("vaskelo"));

    SingleInstance instance;
    if (!instance.claim()) {
        const QStringList args = app.arguments();
        if (args.size() > 1)
            instance.handOver(args.at(1));
        return 0;
    }

    TForm1 form;
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &form, &TForm1::WndParams);
    // For the start-up benchmark: report the time to the first painted window and end.
    if (qEnvironmentVariableIsSet("VASKELO_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(&form, &TForm1::firstPaintDone, &app, [&] {
            std::printf("first-paint-ms %lld\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            form.ac_beenden();
        });
    }
    form.show();
    return app.exec();
}
