/*
 * Runs a program with the preloaded fault library, reads back what it wrote, builds failure points
 * from a clean run's counts, and lists leftover files. failurePoints takes the WriteCounts that a
 * clean runWithFault fills in, and each Fault it returns can be passed back to runWithFault. Every
 * setting reaches the library through environment variables.
 */
#include "support/FaultInjection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <set>

namespace testsupport {

QString Fault::describe() const {
    // Indexed by Kind, so the order must follow the enum; for example {WriteAfterBytes, 500, io}
    // describes as "write-after-bytes 500 EIO".
    static const char* const kNames[] = {"none",  "write-after-bytes", "fsync",
                                         "close", "kill-after-bytes",  "kill-at"};
    return QStringLiteral("%1 %2%3")
        .arg(QLatin1String(kNames[kind]))
        .arg(n)
        .arg(io ? QStringLiteral(" EIO") : QString());
}

QString faultShimPath() {
    return QStringLiteral(VASKELO_FAULTSHIM);
}

RunResult runWithFault(const QString& program, const QStringList& args, const Fault& fault,
                       WriteCounts* counts) {
    // The count file lives in a scratch folder that is removed on return, so it is read before
    // then.
    QTemporaryDir scratch;
    const QString countFile = scratch.filePath(QStringLiteral("counts"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), faultShimPath());
    env.insert(QStringLiteral("VASKELO_FAULT_COUNT_FILE"), countFile);
    env.insert(QStringLiteral("VASKELO_FAULT_ERRNO"),
               fault.io ? QStringLiteral("EIO") : QStringLiteral("ENOSPC"));
    // Indexed by Kind like the enum; None has no variable, so a None fault sets only the errno and
    // the count file.
    static const char* const kVars[] = {nullptr,
                                        "VASKELO_FAULT_AFTER_BYTES",
                                        "VASKELO_FAULT_FSYNC",
                                        "VASKELO_FAULT_CLOSE",
                                        "VASKELO_FAULT_KILL_AFTER_BYTES",
                                        "VASKELO_FAULT_KILL_AT"};
    if (fault.kind != Fault::None)
        env.insert(QLatin1String(kVars[fault.kind]), QString::number(fault.n));

    RunResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    r.started = p.waitForStarted(30000);
    if (!r.started)
        return r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // Any abnormal end, including the kill after the 120 s limit, gives -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (counts) {
        // The library leaves four space-separated numbers, read in WriteCounts field order (bytes,
        // ops, fsyncs, closes); any other shape leaves counts untouched.
        const QList<QByteArray> f = readFile(countFile).trimmed().split(' ');
        if (f.size() == 4)
            *counts = {f[0].toLongLong(), f[1].toLongLong(), f[2].toLongLong(), f[3].toLongLong()};
    }
    return r;
}

QList<Fault> failurePoints(const WriteCounts& clean) {
    QList<Fault> points;
    // For 1000 clean bytes the disk fills at bytes 0, 500 and 999.
    for (const qint64 at : {qint64(0), clean.bytes / 2, clean.bytes - 1})
        points.append({Fault::WriteAfterBytes, at, false});
    points.append({Fault::WriteAfterBytes, 1, true});
    for (qint64 k = 1; k <= clean.fsyncs; ++k)
        points.append({Fault::Fsync, k, true});
    for (qint64 k = 1; k <= clean.closes; ++k)
        points.append({Fault::Close, k, true});
    // The first write, one in the middle, and the last steps: sync, close and rename.
    std::set<qint64> kills = {1, (clean.ops + 1) / 2, clean.ops - 2, clean.ops - 1, clean.ops};
    // The set drops duplicates and the loop drops values below 1: with ops = 3 the candidates 1,
    // 2, 1, 2, 3 become kills 1, 2 and 3.
    for (const qint64 k : kills)
        if (k >= 1)
            points.append({Fault::KillAt, k});
    points.append({Fault::KillAfterBytes, clean.bytes / 2});
    return points;
}

QStringList strayFiles(const QString& folder, const QStringList& expected) {
    QStringList stray;
    // Only the top level is listed, hidden entries included, so dot-named temporary files count as
    // stray.
    for (const QString& n :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(n))
            stray.append(n);
    return stray;
}

} // namespace testsupport
