// Write trials: runs a program with the fault library preloaded so that its file writes fail
// or it is killed at a chosen point, and checks what it left behind.
#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// Where a trial makes the program fail.
struct Fault {
    enum Kind { None, WriteAfterBytes, Fsync, Close, KillAfterBytes, KillAt };
    Kind kind = None;
    qint64 n = 0;    // bytes, or the 1-based number of the call
    bool io = false; // EIO instead of ENOSPC
    QString describe() const;
};

// What a clean run wrote to regular files.
struct WriteCounts {
    qint64 bytes = 0;
    qint64 ops = 0; // writes, syncs, closes and renames
    qint64 fsyncs = 0;
    qint64 closes = 0;
};

// The fault library (built with the tests).
QString faultShimPath();

// Runs the program with the fault; a killed program gives exitCode -1. counts, when given,
// receives what the run wrote.
RunResult runWithFault(const QString& program, const QStringList& args, const Fault& fault,
                       WriteCounts* counts = nullptr);

// A table of failure points for a run that wrote this much: the disk full at the first byte,
// half way and one byte short, failing after one byte; failed syncs and closes; kills before
// the first write, a middle one and each of the last three steps, and in the middle of the data.
QList<Fault> failurePoints(const WriteCounts& clean);

// File names in a folder that a writer left behind besides the expected ones.
QStringList strayFiles(const QString& folder, const QStringList& expected);

} // namespace testsupport
