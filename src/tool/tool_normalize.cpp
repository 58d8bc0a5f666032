// vaskelo-tool normalize FILE... [--to FOLDER] [--mode peak|r128] [--jobs N]
// The playlist command's normalisation without a window: same measurement, gain, command
// lines, log and tag transfer. Prints one JSON line per file: {"source", "target", "ok",
// "gain_db", "reason"}. The exit status is 0 only when every file was normalised or needed
// no correction.
#include "base/Paths.h"
#include "conversion/BatchJobs.h"
#include "conversion/Normalizer.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

// Runs the normalize command by checking the options and folding them into a Normalizer (jobs,
// stored settings, mode, output folder), then gathering the files into a ConvertRowList and
// handing them to normalize_audiofileClick. The Normalizer reports back through two callbacks that
// must be set before the run. titleDone prints one JSON line per finished file and updates the
// shared allOk flag, and inform reports a message and clears that flag. The exit status is read
// from allOk once the run returns.
const ToolCommand kNormalizeCommand{
    QStringLiteral("normalize"),
    QStringLiteral("FILE..."),
    QStringLiteral("Brings each MP3 or FLAC file to a peak of -1 dB (or to the loudness target) "
                   "as the playlist command does and prints one JSON line per file."),
    {{QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("where the normalised files and log.txt go (default: the folder for "
                     "normalised files of the settings)")},
     {QStringLiteral("mode"), QStringLiteral("peak|r128"),
      QStringLiteral("peak to -1 dB, or EBU R128 loudness (default: the settings)")},
     {QStringLiteral("jobs"), QStringLiteral("N"),
      QStringLiteral("files worked on at once (default: the settings, else the number of "
                     "cores)")}},
    1,
    -1};

// Starts from parallelJobs() so that an absent --jobs still leaves a usable count. It returns a
// value only when the command must end, namely usageError's exit status, and otherwise nullopt.
// Example: --jobs 0, --jobs 300 or --jobs x ends with the usage message, while --jobs 4 sets 4.
std::optional<int> toolJobs(const ToolArgs& a, const QString& command, int* jobs) {
    *jobs = parallelJobs();
    if (!a.isSet(QStringLiteral("jobs")))
        return std::nullopt;
    bool ok = false;
    const int n = a.value(QStringLiteral("jobs")).toInt(&ok);
    if (!ok || n < 1 || n > 256)
        return usageError(command, QStringLiteral("--jobs needs a number from 1 to 256"));
    *jobs = n;
    return std::nullopt;
}

int runNormalize(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kNormalizeCommand, args, &a))
        return *exit;
    Normalizer normalizer;
    if (const auto exit = toolJobs(a, kNormalizeCommand.name, &normalizer.jobs))
        return *exit;
    // The stored settings are read first, so --mode replaces only the mode and everything else
    // stays as stored.
    normalizer.settings = NormalizeSettings::read(48000);
    if (a.isSet(QStringLiteral("mode"))) {
        // The value is compared in lower case, so PEAK and R128 are accepted too; any other value
        // is a usage error.
        const QString mode = a.value(QStringLiteral("mode")).toLower();
        if (mode == QLatin1String("peak"))
            normalizer.settings.mode = NormalizeSettings::Peak;
        else if (mode == QLatin1String("r128"))
            normalizer.settings.mode = NormalizeSettings::R128;
        else
            return usageError(kNormalizeCommand.name,
                              QStringLiteral("unknown mode \"%1\"; peak or r128").arg(mode));
    }
    if (a.isSet(QStringLiteral("to")))
        normalizer.outputFolder = QFileInfo(a.value(QStringLiteral("to"))).absoluteFilePath();

    ConvertRowList rows;
    for (const QString& f : a.positional) {
        // A folder anywhere among the arguments ends the command with status 2 before any file is
        // worked on, because rows are only gathered at this point.
        if (QFileInfo(f).isDir()) {
            toolError(QStringLiteral("normalize: %1 is a folder; name the files").arg(f));
            return 2;
        }
        rows.addPath(QFileInfo(f).absoluteFilePath());
    }

    bool allOk = true;
    const auto mode = normalizer.settings.mode;
    normalizer.ui.titleDone = [&allOk, mode](const NormalizeOutcome& o) {
        // A file counts as fine when it was normalised or needed no correction, but a failed tag
        // transfer still turns the exit status into 1.
        const bool fine = o.ok() || o.reason == NormalizeOutcome::NoCorrection;
        allOk = allOk && fine && o.tags.result != TagCarryOver::Failed;
        QString reason = o.reason == NormalizeOutcome::NotNormalizable
                             ? QStringLiteral("not an MP3 or FLAC file")
                             : normalizeReasonText(o.reason, mode).trimmed();
        // A reason wrapped in parentheses loses them for the JSON: a text "(x)" becomes "x".
        if (reason.startsWith(QLatin1Char('(')) && reason.endsWith(QLatin1Char(')')))
            reason = reason.mid(1, reason.size() - 2);
        // A normalised file whose tags failed to carry over shows the tag message instead, so its
        // line has ok true together with a reason.
        if (o.ok() && o.tags.result == TagCarryOver::Failed)
            reason = o.tags.message;
        // gain_db is rounded to two decimals: 3.14159 dB gives round(314.159) / 100 = 3.14.
        const QJsonObject line{{QStringLiteral("source"), o.source},
                               {QStringLiteral("target"), o.target},
                               {QStringLiteral("ok"), o.ok()},
                               {QStringLiteral("gain_db"), std::round(o.gainDb * 100) / 100},
                               {QStringLiteral("reason"), reason}};
        toolPrint(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) +
                  QLatin1Char('\n'));
    };
    // Any message from the Normalizer counts as a failure of the whole run, even when every
    // printed line shows ok.
    normalizer.ui.inform = [&allOk](const QString& text) {
        allOk = false;
        toolError(QStringLiteral("normalize: ") + text);
    };
    normalizer.normalize_audiofileClick(rows);
    return allOk ? 0 : 1;
}
