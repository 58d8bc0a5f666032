// Program entry: one instance per user; a second start hands its first argument over.
#include "app/SingleInstance.h"
#include "app/u_main.h"

#include <QApplication>

int main(int argc, char** argv) {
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
    form.show();
    return app.exec();
}
