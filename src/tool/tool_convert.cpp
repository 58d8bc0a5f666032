// vaskelo-tool convert FORMAT FILE... [--to FOLDER]
// The menu command's conversion without a window: same settings, command lines and names.
// Prints one JSON line per file: {"source", "target", "ok"} (plus "error" when it failed).
#include "base/Directories.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/ConvertCommand.h"
#include "conversion/FileConverter.h"
#include "tool/Commands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

int usage() {
    toolError(QStringLiteral("usage: vaskelo-tool convert wav|flac|ogg|mp3|wma FILE... "
                             "[--to FOLDER]"));
    return 2;
}

void printOutcome(const ConvertOutcome& o) {
    QJsonObject line{{QStringLiteral("source"), o.source},
                     {QStringLiteral("target"), o.target},
                     {QStringLiteral("ok"), o.status == ConvertOutcome::Converted}};
    if (o.status == ConvertOutcome::Skipped)
        line.insert(QStringLiteral("error"), QStringLiteral("not a playable file type"));
    else if (!o.message.isEmpty())
        line.insert(QStringLiteral("error"), o.message);
    toolPrint(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
}

} // namespace

int runConvert(const QStringList& args) {
    if (args.isEmpty())
        return usage();
    const QString target = normaliseTarget(args.first());
    if (target.isEmpty())
        return usage();
    QString toFolder;
    QStringList files;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--to")) {
            if (++i >= args.size())
                return usage();
            toFolder = args[i];
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty())
        return usage();

    // The program's own start-up gives the settings file and the conversion folder.
    setupDirectories(QCoreApplication::applicationDirPath());
    Language = 2;
    if (!toFolder.isEmpty())
        ConvertDirectory = QFileInfo(toFolder).absoluteFilePath();

    ConvertRowList rows;
    for (const QString& f : files)
        rows.addPath(QFileInfo(f).absoluteFilePath());

    FileConverter converter;
    bool allOk = true;
    // Naming the format on the command line is the confirmation the menu would ask for.
    converter.ui.confirm = [](const QString&) { return true; };
    converter.ui.titleDone = [&allOk](const ConvertOutcome& o) {
        allOk = allOk && o.status == ConvertOutcome::Converted;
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
