// Helpers of the tests that run the batch commands in process or through vaskelo-tool.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace testsupport {

// The one core application object of a test program, made on first use (never destroyed:
// tearing it down after Qt's static objects crashes at exit).
void coreApp();
// Points the program's ffmpeg (AppPath, ffmpegpath, prgffmpeg) at the build folder's link.
void useBuildFfmpeg();
// The JSON objects of a command's output, one per non-empty line.
QList<QJsonObject> jsonLines(const QByteArray& out);

} // namespace testsupport
