// vaskelo-tool playlist read FILE.vsk | write OUT.vsk PATH...
#include "playlist/PlaylistFile.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

namespace {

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

} // namespace

int runPlaylist(const QStringList& args) {
    return runSubcommand(
        QStringLiteral("playlist"), QStringLiteral("Reads and writes playlist files (.vsk)."),
        {{&kPlaylistReadCommand, readCommand}, {&kPlaylistWriteCommand, writeCommand}}, args);
}
