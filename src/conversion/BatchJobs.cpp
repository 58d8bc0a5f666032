/*
 * Helpers for batch runs that call ffmpeg and other tools: the input arguments, running a program
 * to its end with blocking waits, writing to a hidden file name unique within the process and
 * renaming it into place in one step, and reading the parallel job count.
 */
#include "conversion/BatchJobs.h"

#include "base/BatchSettings.h"
#include "conversion/ConvertCommand.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <cstdio>
#include <unistd.h>

QStringList ffmpegInput(const QString& path) {
    return ffmpegInputOptions() + QStringList{QStringLiteral("-i"), path};
}

ToolRun runTool(const QString& program, const QStringList& args) {
    ToolRun r;
    // A missing program gives started false and exit code -1 without any attempt to start it.
    if (!QFileInfo(program).isFile())
        return r;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    if (!proc.waitForStarted(-1))
        return r;
    r.started = true;
    // ffmpeg's console text is small, but it is read as it comes so the pipe never fills.
    while (!proc.waitForFinished(200))
        r.output += proc.readAll();
    r.output += proc.readAll();
    // A crash reports -1, so ok() is false even when the exit code reads 0.
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return r;
}

QString partPathBeside(const QString& target) {
    static std::atomic<int> counter{0};
    const QFileInfo fi(target);
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // The process id plus a counter shared by all threads keeps names from clashing between
    // threads and between processes; process 4242 on its third call for "a.mp3" gives a name
    // ending in "-4242-3.mp3".
    return fi.absolutePath() +
           QStringLiteral("/.vaskelo-part-%1-%2").arg(qint64(::getpid())).arg(++counter) + ext;
}

bool finishPart(const QString& part, const QString& target) {
    // An empty or missing part counts as a failure. On POSIX, rename replaces an existing target
    // in one step.
    if (QFileInfo(part).size() <= 0 || std::rename(QFile::encodeName(part).constData(),
                                                   QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

int parallelJobs() {
    return batchsettings::readParallelJobs();
}
