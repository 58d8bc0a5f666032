// vaskelo-tool copy-to FOLDER FILE... [--numbers]
// The playlist command "mit Nummern" / "ohne Nummern" without a window: the audio files in
// FOLDER are renumbered (or lose their numbers), files already there are not copied again.
// Prints one JSON line per file: {"source", "target", "ok"} and "skipped" or "error".
#include "conversion/MediumCopy.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

// FOLDER plus at least one FILE, with no upper limit (-1); --numbers is a flag without a value.
const ToolCommand kCopyToCommand{
    QStringLiteral("copy-to"),
    QStringLiteral("FOLDER FILE..."),
    QStringLiteral("Copies the files into FOLDER as the storage-medium command does and prints "
                   "one JSON line per file."),
    {{QStringLiteral("numbers"), QString(),
      QStringLiteral("put a running number in front of every audio file in FOLDER")}},
    2,
    -1};

int runCopyTo(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCopyToCommand, args, &a))
        return *exit;
    // A folder that does not exist yet is accepted; only an existing path that is not a folder is
    // refused, with exit 2 like other usage problems.
    const QString folder = QFileInfo(a.positional.first()).absoluteFilePath();
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir()) {
        toolError(QStringLiteral("copy-to: %1 is not a folder").arg(folder));
        return 2;
    }
    ConvertRowList rows;
    // Every file is checked before anything is copied, so a folder among the files stops the whole
    // run with 2 and leaves FOLDER untouched.
    for (const QString& f : a.positional.mid(1)) {
        if (QFileInfo(f).isDir()) {
            toolError(QStringLiteral("copy-to: %1 is a folder; name the files").arg(f));
            return 2;
        }
        rows.addPath(QFileInfo(f).absoluteFilePath());
    }
    bool allOk = true;
    // The callback prints one line per item as the copy proceeds; the --numbers flag decides
    // whether the audio files in FOLDER get running numbers or lose them.
    const MediumCopyResult r = TitelAufSpeichermediumSpeichern(
        rows, folder, a.isSet(QStringLiteral("numbers")), [&allOk](const MediumCopyItem& item) {
            QJsonObject line{{QStringLiteral("source"), item.source},
                             {QStringLiteral("target"), item.target},
                             {QStringLiteral("ok"), item.status == MediumCopyItem::Copied}};
            // AlreadyThere prints ok false with "skipped" yet counts as success; Missing and
            // Failed add "error" and clear allOk.
            if (item.status == MediumCopyItem::AlreadyThere)
                line.insert(QStringLiteral("skipped"), QStringLiteral("already in the folder"));
            else if (item.status == MediumCopyItem::Missing)
                line.insert(QStringLiteral("error"), QStringLiteral("the file does not exist"));
            else if (item.status == MediumCopyItem::Failed)
                line.insert(QStringLiteral("error"), item.error);
            allOk = allOk && (item.status == MediumCopyItem::Copied ||
                              item.status == MediumCopyItem::AlreadyThere);
            toolPrint(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) +
                      QLatin1Char('\n'));
        });
    // Rename errors come after all per-file lines.
    for (const QString& e : r.renameErrors)
        toolError(QStringLiteral("copy-to: ") + e);
    // Exit 0 requires every item copied or already present, the copy to have started, and no
    // rename error.
    return allOk && r.started && r.renameErrors.isEmpty() ? 0 : 1;
}
