/*
 * Runs external programs from an argument list and waits for them to end while the event loop
 * keeps running. Both entry points go through waitKeepingEventsAlive, which falls back to a plain
 * blocking wait when there is no application object. StartAndWait discards all three streams and
 * reports success only for a normal exit with code 0. RunWaitAndCaptureOutput merges output and
 * error into one buffer, returns the exit code, and throws ProcessError when the child cannot
 * start.
 */
#include "base/ProcessRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace {

// Waits for the child while pending events still run, so windows keep painting.
void waitKeepingEventsAlive(QProcess& proc) {
    // Without an application object there is no event loop to run, so this blocks until the child
    // ends.
    if (!QCoreApplication::instance()) {
        proc.waitForFinished(-1);
        return;
    }
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // errorOccurred can fire while the child is still running, so the loop quits only once the
    // child has stopped.
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&loop, &proc] {
        if (proc.state() == QProcess::NotRunning)
            loop.quit();
    });
    // A child that has already stopped will never emit finished, so the loop is entered only while
    // it runs.
    if (proc.state() != QProcess::NotRunning)
        loop.exec();
}

} // namespace

bool StartAndWait(const QString& executeFile, const QStringList& args, int /*showmod*/) {
    if (!QFileInfo(executeFile).isFile())
        return false;
    QProcess proc;
    proc.setProgram(executeFile);
    proc.setArguments(args);
    // The child reads no input and its output goes nowhere, so it can never wait on an unread
    // pipe.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(-1))
        return false;
    waitKeepingEventsAlive(proc);
    // A crash counts as failure even when the exit code reads 0.
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

int RunWaitAndCaptureOutput(const QString& program, const QStringList& args, QByteArray* output) {
    if (output)
        output->clear();
    QProcess proc;
    // One pipe for both streams keeps the child's own order of output and error text.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    if (output) {
        // Draining the pipe on every readyRead keeps a talkative child from stalling on a full
        // pipe while the loop waits.
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, &proc,
                         [&proc, output] { output->append(proc.readAllStandardOutput()); });
    }
    proc.start(program, args);
    if (!proc.waitForStarted(-1)) {
        // The error number is written in decimal and hex, so FailedToStart gives "CreateProcess:
        // 0/0x0 -" followed by Qt's error text.
        const QString msg = QStringLiteral("%1: %2/0x%3 -%4")
                                .arg(QStringLiteral("CreateProcess"))
                                .arg(int(proc.error()))
                                .arg(int(proc.error()), 0, 16)
                                .arg(proc.errorString());
        throw ProcessError(msg.toStdString());
    }
    waitKeepingEventsAlive(proc);
    if (proc.state() != QProcess::NotRunning)
        proc.waitForFinished(-1);
    // Collects whatever arrived after the last readyRead signal.
    if (output)
        output->append(proc.readAllStandardOutput());
    // A crashed child yields 255, so callers see a nonzero code.
    if (proc.exitStatus() != QProcess::NormalExit)
        return 255;
    return proc.exitCode();
}
