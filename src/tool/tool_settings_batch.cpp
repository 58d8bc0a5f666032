// vaskelo-tool settings batch [--jobs N] [--mode peak|r128] [--target LUFS]: the batch group
// of the settings dialog without a window. Stores the values given through the dialog's own
// writers, then prints what the next conversion or normalisation will use as one JSON line:
// {"jobs", "mode", "target_lufs"}.
#include "base/BatchSettings.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

using namespace batchsettings;

const ToolCommand kSettingsBatchCommand{
    QStringLiteral("settings batch"),
    QString(),
    QStringLiteral("Stores the batch options given and prints the ones conversion and "
                   "normalisation use as one JSON line."),
    {{QStringLiteral("jobs"), QStringLiteral("N"),
      QStringLiteral("titles worked on at once, 1 to 64")},
     {QStringLiteral("mode"), QStringLiteral("peak|r128"),
      QStringLiteral("normalise to a peak of -1 dB or to the EBU R128 loudness target")},
     {QStringLiteral("target"), QStringLiteral("LUFS"),
      QStringLiteral("the loudness target, -70 to 0")}},
    0,
    0};

namespace {

struct Wanted {
    std::optional<int> jobs;
    std::optional<NormalizeMode> mode;
    std::optional<double> target;
};

// The options as values, or the problem with them.
QString parse(const ToolArgs& a, Wanted* w) {
    if (a.isSet(QStringLiteral("jobs"))) {
        bool ok = false;
        const int n = a.value(QStringLiteral("jobs")).toInt(&ok);
        if (!ok || n < kMinJobs || n > kMaxJobs)
            return QStringLiteral("--jobs needs a number from %1 to %2")
                .arg(kMinJobs)
                .arg(kMaxJobs);
        w->jobs = n;
    }
    if (a.isSet(QStringLiteral("mode"))) {
        const QString m = a.value(QStringLiteral("mode")).toLower();
        if (m == QLatin1String("peak"))
            w->mode = NormalizeMode::Peak;
        else if (m == QLatin1String("r128"))
            w->mode = NormalizeMode::R128;
        else
            return QStringLiteral("unknown mode \"%1\"; peak or r128").arg(m);
    }
    if (a.isSet(QStringLiteral("target"))) {
        bool ok = false;
        const double v = a.value(QStringLiteral("target")).toDouble(&ok);
        if (!ok || !(v >= kMinLufs && v <= kMaxLufs))
            return QStringLiteral("--target needs a loudness from %1 to %2 LUFS")
                .arg(kMinLufs)
                .arg(kMaxLufs);
        w->target = v;
    }
    return {};
}

} // namespace

int runSettingsBatch(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSettingsBatchCommand, args, &a))
        return *exit;
    Wanted w;
    if (const QString problem = parse(a, &w); !problem.isEmpty())
        return usageError(kSettingsBatchCommand.name, problem);
    if (w.jobs || w.mode || w.target) {
        setSettingsReadOnly(false);
        QDir().mkpath(iniPath);
        QString error;
        // Each value is its own key, stored in turn as the dialog does; the first refused
        // write ends the command with the file's cause.
        const bool ok = (!w.jobs || writeParallelJobs(*w.jobs, &error)) &&
                        (!w.mode || writeNormalizeMode(*w.mode, &error)) &&
                        (!w.target || writeLoudnessTarget(*w.target, &error));
        if (!ok) {
            toolError(QStringLiteral("settings batch: ") + error);
            return 1;
        }
    }
    const QJsonObject o{{QStringLiteral("jobs"), readParallelJobs()},
                        {QStringLiteral("mode"), readNormalizeMode() == NormalizeMode::R128
                                                     ? QStringLiteral("r128")
                                                     : QStringLiteral("peak")},
                        {QStringLiteral("target_lufs"), readLoudnessTarget()}};
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}
