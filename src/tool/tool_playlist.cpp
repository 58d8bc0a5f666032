// vaskelo-tool playlist read FILE.vsk | write OUT.vsk PATH... | load FILE.vsk | scan PATH...
// (print FILE.vsk --pdf OUT.pdf and the group's help live in tool_print.cpp; these four are
// also vaskelo-tool-lists)
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Provides the four playlist subcommands read, write, load and scan, each a ToolCommand
// description paired with its handler in playlistListCommands. read and write go straight to the
// playlist file functions. load and scan build a PlaylistModel behind a PlaylistStore, answer the
// store's and editor's messages through SilentUi, and print either the row count or the paths.
// Failures go through toolError with status 1, while bad arguments return parseToolArgs' own exit
// status.
const ToolCommand kPlaylistReadCommand{
    QStringLiteral("playlist read"),
    QStringLiteral("FILE.vsk"),
    QStringLiteral("Prints the playlist's entries in order as JSON: {\"entries\": [{\"path\", "
                   "\"exists\"}...]}; entries whose files are missing are listed too."),
    {},
    1,
    1};

const ToolCommand kPlaylistWriteCommand{
    QStringLiteral("playlist write"),
    QStringLiteral("OUT.vsk [PATH...]"),
    QStringLiteral("Writes a playlist of the given files, each stored with its absolute path."),
    {},
    1,
    -1};

// Shared by load and scan, so both accept --paths in the same way.
const ToolOption kPathsOption{QStringLiteral("paths"), QString(),
                              QStringLiteral("prints every row's path, one a line, instead of "
                                             "the count")};

const ToolCommand kPlaylistLoadCommand{
    QStringLiteral("playlist load"),
    QStringLiteral("FILE.vsk"),
    QStringLiteral("Loads the playlist into the list as the window does (existing files only) "
                   "and prints the number of rows."),
    {kPathsOption},
    1,
    1};

const ToolCommand kPlaylistScanCommand{
    QStringLiteral("playlist scan"),
    QStringLiteral("PATH..."),
    QStringLiteral("Adds files and folder trees to an empty list as dropping them on the window "
                   "does and prints the number of rows."),
    {kPathsOption},
    1,
    -1};

namespace {

// The window's answers for a list nobody watches: no questions, no progress.
struct SilentUi : IPlaylistUi {
    // Only the last message is kept, and load uses it as the error text when loading fails.
    QString lastMessage;
    void message(const QString& text) override { lastMessage = text; }
    void information(const QString& text) override { lastMessage = text; }
};

// The list lives until the process ends: the window keeps what it loaded too, and freeing a
// few hundred thousand rows one by one would only lengthen the tool's run.
PlaylistModel* keptToTheEnd() {
    return new PlaylistModel;
}

void printRows(const PlaylistModel& model, bool paths) {
    if (!paths) {
        toolPrint(QString::number(model.count()) + QLatin1Char('\n'));
        return;
    }
    QString text;
    // A row's path is printed as its folder and name joined directly, with no separator added
    // between them.
    for (const PlaylistRow& r : model.rows()) {
        text += r.folder;
        text += r.name;
        text += QLatin1Char('\n');
    }
    toolPrint(text);
}

// Turns a failing read status into the text for the error line. Ok, and any value not listed,
// gives an empty string, which readCommand never prints because it calls this only for a status
// other than Ok.
QString readProblem(playlistfile::ReadStatus status) {
    using playlistfile::ReadStatus;
    switch (status) {
    case ReadStatus::Missing:
        return QStringLiteral("can't find the Playlist");
    case ReadStatus::ReadError:
        return QStringLiteral("can't load the Playlist");
    case ReadStatus::Empty:
        return QStringLiteral("the Playlist seems to be empty");
    case ReadStatus::BadHeader:
        return QStringLiteral("not a playlist");
    case ReadStatus::Ok:
        break;
    }
    return {};
}

int readCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlaylistReadCommand, args, &a))
        return *exit;
    const QString file = a.positional.first();
    const playlistfile::LoadResult r = playlistfile::readPlaylist(file);
    if (r.status != playlistfile::ReadStatus::Ok) {
        toolError(QStringLiteral("playlist read: %1: %2").arg(file, readProblem(r.status)));
        return 1;
    }
    QJsonArray entries;
    // Every entry is listed, with exists telling whether its file is there now, unlike load, which
    // keeps existing files only.
    for (const QString& path : r.entries)
        entries.append(QJsonObject{{QStringLiteral("path"), path},
                                   {QStringLiteral("exists"), playlistfile::fileExists(path)}});
    toolPrint(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}})
                                    .toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}

int writeCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlaylistWriteCommand, args, &a))
        return *exit;
    const QString file = a.positional.first();
    // A playlist is read from anywhere, so a path relative to where the tool runs would not
    // find its file again.
    QStringList paths;
    // Example: run in /home/u/music, "a/../b.mp3" is stored as /home/u/music/b.mp3, while absolute
    // paths are stored as given, without cleaning.
    for (const QString& p : a.positional.mid(1))
        paths.append(
            QFileInfo(p).isRelative() ? QDir::cleanPath(QDir::current().absoluteFilePath(p)) : p);
    QString error;
    if (!playlistfile::Listespeichern(file, paths, &error)) {
        // The message names the file and the cause.
        toolError(QStringLiteral("playlist write: ") + error);
        return 1;
    }
    return 0;
}

int loadCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlaylistLoadCommand, args, &a))
        return *exit;
    SilentUi ui;
    PlaylistModel& model = *keptToTheEnd();
    PlaylistStore store(&model, &ui);
    // When the store fails without a message, the playlist's file name alone becomes the error
    // text.
    if (!store.loadCommand(a.positional.first())) {
        toolError(QStringLiteral("playlist load: ") +
                  (ui.lastMessage.isEmpty() ? a.positional.first() : ui.lastMessage));
        return 1;
    }
    printRows(model, a.isSet(QStringLiteral("paths")));
    return 0;
}

int scanCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlaylistScanCommand, args, &a))
        return *exit;
    SilentUi ui;
    PlaylistModel& model = *keptToTheEnd();
    PlaylistStore store(&model, &ui);
    PlaylistEditor editor(&model, &store, &ui);
    // dropFiles gets the arguments as given, relative paths included; no failure is reported back,
    // so scan always ends with status 0 and prints whatever ended up in the list.
    editor.dropFiles(a.positional);
    printRows(model, a.isSet(QStringLiteral("paths")));
    return 0;
}

} // namespace

const QString kPlaylistGroupSummary = QStringLiteral("Reads and writes playlist files (.vsk).");

const QList<ToolSubcommand>& playlistListCommands() {
    // Built once on the first call. runPlaylist in tool_print.cpp appends the print command to a
    // copy of this list.
    static const QList<ToolSubcommand> commands = {
        {&kPlaylistReadCommand, readCommand},
        {&kPlaylistWriteCommand, writeCommand},
        {&kPlaylistLoadCommand, loadCommand},
        {&kPlaylistScanCommand, scanCommand},
    };
    return commands;
}
