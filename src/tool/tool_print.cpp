// vaskelo-tool playlist print FILE.vsk --pdf OUT.pdf: the printed playlist as the window's
// preview shows it, written to a PDF file.
#include "base/SafeFile.h"
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "print/PlaylistPrint.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

// Runs playlist print by loading the playlist through a PlaylistStore as load does and handing the
// rows and the store's status text to playlisteDrucken with the portrait template. It also
// supplies a callback that renders the report to PDF bytes and writes them to the --pdf path. The
// page count and any error travel back from the callback through captured locals. runPlaylist
// joins this command to the four list commands to form the playlist group.
const ToolCommand kPlaylistPrintCommand{
    QStringLiteral("playlist print"),
    QStringLiteral("FILE.vsk"),
    QStringLiteral("Loads the playlist as the window does and prints it as the window's "
                   "\"Playliste drucken\" does, into a PDF file (A4 portrait); prints "
                   "{\"rows\", \"pages\"} as JSON."),
    {{QStringLiteral("pdf"), QStringLiteral("OUT.pdf"), QStringLiteral("where the PDF goes")}},
    1,
    1};

namespace {

struct PrintUi : IPlaylistUi {
    QString lastMessage;
    void message(const QString& text) override { lastMessage = text; }
    void information(const QString& text) override { lastMessage = text; }
};

} // namespace

int playlistPrintCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlaylistPrintCommand, args, &a))
        return *exit;
    const QString out = a.value(QStringLiteral("pdf"));
    // A missing or empty --pdf ends as a usage error before any playlist is loaded.
    if (out.isEmpty())
        return usageError(kPlaylistPrintCommand.name, QStringLiteral("needs --pdf OUT.pdf"));
    PrintUi ui;
    PlaylistModel model;
    PlaylistStore store(&model, &ui);
    // The report's title is the playlist's path as the window's status bar shows it.
    if (!store.loadCommand(QFileInfo(a.positional.first()).absoluteFilePath())) {
        toolError(QStringLiteral("playlist print: ") +
                  (ui.lastMessage.isEmpty() ? a.positional.first() : ui.lastMessage));
        return 1;
    }
    int pages = 0;
    QString error;
    // Returns false with error set when rendering yields no bytes or when the write fails. pages
    // is filled by renderReportPdf and printed afterwards.
    const auto show = [&](const ReportData& data) {
        const QByteArray pdf = renderReportPdf(data, &pages);
        if (pdf.isEmpty()) {
            error = QStringLiteral("the report could not be rendered");
            return false;
        }
        return safeWriteFile(out, pdf, &error);
    };
    // Any outcome other than Shown fails with status 1, and error carries the text left by the
    // callback or by playlisteDrucken.
    if (playlistprint::playlisteDrucken(playlistprint::kPortraitTemplate,
                                        store.statusText().trimmed(), model.rows(), show,
                                        &error) != playlistprint::Outcome::Shown) {
        toolError(QStringLiteral("playlist print: ") + error);
        return 1;
    }
    toolPrint(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("rows"), model.count()},
                                                          {QStringLiteral("pages"), pages}})
                                    .toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}

int runPlaylist(const QStringList& args) {
    // The print command is appended to a copy of the list commands, so playlistListCommands itself
    // stays unchanged.
    return runSubcommand(QStringLiteral("playlist"), kPlaylistGroupSummary,
                         playlistListCommands() +
                             QList<ToolSubcommand>{{&kPlaylistPrintCommand, playlistPrintCommand}},
                         args);
}
