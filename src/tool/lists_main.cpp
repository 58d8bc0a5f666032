// vaskelo-tool-lists: the playlist list commands (read, write, load, scan) with nothing but
// QtCore and SQLite loaded; vaskelo-tool starts it for them.
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    prepareToolRun();
    return runSubcommand(QStringLiteral("playlist"), kPlaylistGroupSummary, playlistListCommands(),
                         app.arguments().mid(2));
}
