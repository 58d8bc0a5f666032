// vaskelo-tool convert FORMAT FILE... [--to FOLDER]
// The menu command's conversion without a window: same settings, command lines, names and tag
// transfer. Prints one JSON line per file: {"source", "target", "ok", "tags"} plus "error"
// when the conversion failed and "tags_reason" when no tags were carried over. The exit
// status is 0 only when every file was converted and no tag transfer failed.
#include "base/Paths.h"
#include "conversion/ConvertCommand.h"
#include "conversion/FileConverter.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

const ToolCommand kConvertCommand{
    QStringLiteral("convert"),
    QStringLiteral("wav|flac|ogg|mp3|wma FILE..."),
    QStringLiteral("Converts each file with ffmpeg as the menu command does, carries its tags "
                   "over, and prints one JSON line per file."),
    {{QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("where the converted files go (default: the conversion folder of the "
                     "settings); created when missing")},
     {QStringLiteral("jobs"), QStringLiteral("N"),
      QStringLiteral("files converted at once (default: the settings, else the number of "
                     "cores)")}},
    2,
    -1};

namespace {

void printOutcome(const ConvertOutcome& o) {
    const bool converted = o.status == ConvertOutcome::Converted;
    QJsonObject line{{QStringLiteral("source"), o.source},
                     {QStringLiteral("target"), o.target},
                     {QStringLiteral("ok"), converted},
                     {QStringLiteral("tags"), o.tags.result == TagCarryOver::Written}};
    if (o.status == ConvertOutcome::Skipped)
        line.insert(QStringLiteral("error"), QStringLiteral("not a playable file type"));
    else if (!o.message.isEmpty())
        line.insert(QStringLiteral("error"), o.message);
    if (o.tags.result != TagCarryOver::Written)
        line.insert(QStringLiteral("tags_reason"),
                    converted ? o.tags.message : QStringLiteral("nothing was converted"));
    toolPrint(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
}

} // namespace

int runConvert(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kConvertCommand, args, &a))
        return *exit;
    const QString target = normaliseTarget(a.positional.first());
    if (target.isEmpty())
        return usageError(kConvertCommand.name,
                          QStringLiteral("unknown format \"%1\"; one of wav, flac, ogg, mp3, wma")
                              .arg(a.positional.first()));
    const QStringList files = a.positional.mid(1);
    for (const QString& f : files) {
        // A folder would become a row without a file name and be skipped without a word.
        if (QFileInfo(f).isDir()) {
            toolError(QStringLiteral("convert: %1 is a folder; name the files to convert").arg(f));
            return 2;
        }
    }
    if (a.isSet(QStringLiteral("to")))
        ConvertDirectory = QFileInfo(a.value(QStringLiteral("to"))).absoluteFilePath();

    ConvertRowList rows;
    for (const QString& f : files)
        rows.addPath(QFileInfo(f).absoluteFilePath());

    FileConverter converter;
    if (const auto exit = toolJobs(a, kConvertCommand.name, &converter.jobs))
        return *exit;
    bool allOk = true;
    // Naming the format on the command line is the confirmation the menu would ask for.
    converter.ui.confirm = [](const QString&) { return true; };
    converter.ui.titleDone = [&allOk](const ConvertOutcome& o) {
        // A title whose tags could not be carried over is converted but not done.
        allOk =
            allOk && o.status == ConvertOutcome::Converted && o.tags.result != TagCarryOver::Failed;
        printOutcome(o);
    };
    bool startError = false;
    converter.ui.inform = [&startError, &converter](const QString& text) {
        if (!converter.converting())
            startError = true;
        toolError(QStringLiteral("convert: ") + text);
    };
    if (!converter.f_convert(target, rows) || startError)
        return 1;
    return allOk ? 0 : 1;
}
