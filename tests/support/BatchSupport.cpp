/*
 * Gives the batch-command tests a core application made on first use, points the program's ffmpeg
 * globals at the build folder, and splits line-by-line JSON output into objects.
 */
#include "support/BatchSupport.h"

#include "base/Paths.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace testsupport {

void coreApp() {
    static int argc = 1;
    static char name[] = "vaskelo-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

void useBuildFfmpeg() {
    AppPath = buildDir() + "/";
    ffmpegpath = AppPath + "ffmpeg/";
    prgffmpeg = ffmpegpath + "ffmpeg";
}

QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    // A line that does not parse as a JSON object still adds an entry, an empty object.
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty())
            lines << QJsonDocument::fromJson(l).object();
    return lines;
}

} // namespace testsupport
