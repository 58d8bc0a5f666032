// vaskelo-tool playlist read FILE.vsk | write OUT.vsk PATH...
#include "playlist/PlaylistFile.h"
#include "tool/Commands.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {

int readCommand(const QString& file) {
    using namespace playlistfile;
    const LoadResult r = readPlaylist(file);
    if (r.status != ReadStatus::Ok) {
        const QString msg = r.status == ReadStatus::BadHeader
                                ? QStringLiteral("load playlist: not a playlist: ") + file
                                : loadMessage(r.status, file, 2);
        toolError(msg.isEmpty() ? QStringLiteral("playlist: no file given") : msg);
        return 1;
    }
    const QJsonArray paths = QJsonArray::fromStringList(r.accepted);
    toolPrint(QString::fromUtf8(QJsonDocument(paths).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}

int writeCommand(const QString& file, const QStringList& paths) {
    QString error;
    if (!playlistfile::Listespeichern(file, paths, &error)) {
        toolError(QStringLiteral("playlist: ") + error);
        return 1;
    }
    return 0;
}

} // namespace

int runPlaylist(const QStringList& args) {
    if (args.size() == 2 && args[0] == QLatin1String("read"))
        return readCommand(args[1]);
    if (args.size() >= 2 && args[0] == QLatin1String("write"))
        return writeCommand(args[1], args.mid(2));
    toolError(QStringLiteral("usage: vaskelo-tool playlist read FILE.vsk | "
                             "playlist write OUT.vsk PATH..."));
    return 2;
}
