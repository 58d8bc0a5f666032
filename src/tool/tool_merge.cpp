// vaskelo-tool merge OUT.mp3 FILE... [--tag-from FILE]
// The menu command's MP3 merge without a window: missing files are left out, the merged file
// gets the tag of --tag-from (else of the first merged file) with the title "Merged MP3 file".
// Prints one JSON object: {"target", "seconds", "merged"}; "error" when nothing was written.
#include "base/Paths.h"
#include "conversion/Mp3Merge.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const ToolCommand kMergeCommand{
    QStringLiteral("merge"),
    QStringLiteral("OUT.mp3 FILE..."),
    QStringLiteral("Joins the files into one MP3 file as the menu command does and prints one "
                   "JSON object."),
    {{QStringLiteral("tag-from"), QStringLiteral("FILE"),
      QStringLiteral("the file whose tag the merged file gets (default: the first merged "
                     "file), as the title in the player does in the program")}},
    2,
    -1};

int runMerge(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kMergeCommand, args, &a))
        return *exit;
    const QString target = QFileInfo(a.positional.first()).absoluteFilePath();
    if (QFileInfo(target).isDir()) {
        toolError(QStringLiteral("merge: %1 is a folder; name the merged file").arg(target));
        return 2;
    }
    QStringList sources;
    for (const QString& f : a.positional.mid(1))
        sources << QFileInfo(f).absoluteFilePath();
    MergeResult r =
        mergeMp3Files(sources, target, mergeSettings(QStringLiteral("48000")), prgffmpeg);
    const QString tagFrom = a.value(QStringLiteral("tag-from"));
    writeMergedTag(r, tagFrom.isEmpty() ? QString() : QFileInfo(tagFrom).absoluteFilePath());
    QJsonObject line{{QStringLiteral("target"), r.ok ? r.target : QString()},
                     {QStringLiteral("seconds"), r.seconds},
                     {QStringLiteral("merged"), QJsonArray::fromStringList(r.merged)}};
    if (!r.message.isEmpty())
        line.insert(QStringLiteral("error"), r.message);
    toolPrint(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return r.ok && r.tagWritten ? 0 : 1;
}
