// vaskelo-tool devices: the sound server's outputs and loopback sources as JSON.
#include "recording/Devices.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Answers the devices command: it asks recording::queryDevices for the sound server's lists, fails
// with status 1 when no server answered, and otherwise prints outputs and loopbacks together as
// one indented JSON object.
const ToolCommand kDevicesCommand{
    QStringLiteral("devices"),
    QString(),
    QStringLiteral("Lists the sound server's outputs and their loopback sources (name, "
                   "description, rate, channels, default) as JSON."),
    {},
    0,
    0};

namespace {

QJsonArray toJson(const std::vector<recording::PulseDevice>& devices) {
    QJsonArray list;
    for (const auto& d : devices) {
        QJsonObject o;
        o[QStringLiteral("name")] = d.name;
        o[QStringLiteral("description")] = d.description;
        o[QStringLiteral("rate")] = d.rate;
        o[QStringLiteral("channels")] = d.channels;
        o[QStringLiteral("default")] = d.isDefault;
        // monitor_of appears only when the device names what it monitors, so a reader of the JSON
        // must treat the key as optional.
        if (!d.monitorOf.isEmpty())
            o[QStringLiteral("monitor_of")] = d.monitorOf;
        list.append(o);
    }
    return list;
}

} // namespace

int runDevices(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kDevicesCommand, args, &a))
        return *exit;
    const recording::DeviceLists lists = recording::queryDevices();
    // Only an unreached server is an error; a server that has no devices still prints two empty
    // arrays and status 0.
    if (!lists.serverReached) {
        toolError(QStringLiteral("devices: no sound server answers"));
        return 1;
    }
    QJsonObject o;
    o[QStringLiteral("outputs")] = toJson(lists.outputs);
    o[QStringLiteral("loopbacks")] = toJson(lists.loopbacks);
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    return 0;
}
