/*
 * Checks the process helpers against real system programs. StartAndWait is true only for a zero
 * exit, and false when the program is missing. Each argument arrives as one unchanged word.
 * RunWaitAndCaptureOutput returns the exit code, collects standard output and standard error in
 * one buffer, and throws ProcessError when the program cannot be found.
 */
#include "base/ProcessRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StartAndWait, ExitCodes) {
    EXPECT_TRUE(StartAndWait(QStringLiteral("/bin/true"), {}));
    EXPECT_FALSE(StartAndWait(QStringLiteral("/bin/false"), {}));
    EXPECT_FALSE(StartAndWait(QStringLiteral("/nonexistent/program"), {}));
}

TEST(StartAndWait, ArgumentsReachTheProgramUnchanged) {
    QTemporaryDir dir;
    // Quotes, a dollar sign, spaces and a newline would all be altered by a shell, so the file
    // exists under exactly this name only if the argument passed through untouched.
    const QString awkward = dir.path() + QStringLiteral("/a \"b\" $HOME 'c'\nd");
    EXPECT_TRUE(StartAndWait(QStringLiteral("/usr/bin/touch"), {awkward}));
    EXPECT_TRUE(QFileInfo::exists(awkward));
}

TEST(Capture, LargeOutputKeepsEveryByteInOrder) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QByteArray out;
    // 200 kB on standard output, interleaved with lines on standard error.
    const QString script =
        QStringLiteral("for i in $(seq 1 2000); do printf '%05d-%s\\n' $i "
                       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                       "xxxxxxxxxxxxxxxx; "
                       "if [ $((i % 500)) -eq 0 ]; then echo err$i >&2; fi; done; exit 3");
    const int code =
        RunWaitAndCaptureOutput(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, &out);
    EXPECT_EQ(code, 3);
    const QList<QByteArray> lines = out.split('\n');
    int expected = 1;
    int errors = 0;
    for (const QByteArray& l : lines) {
        if (l.startsWith("err")) {
            EXPECT_EQ(l, "err" + QByteArray::number(expected - 1));
            ++errors;
            continue;
        }
        if (l.isEmpty())
            continue;
        EXPECT_EQ(l.left(5).toInt(), expected);
        ++expected;
    }
    EXPECT_EQ(expected - 1, 2000);
    EXPECT_EQ(errors, 4);
}

TEST(Capture, MissingProgramRaises) {
    QByteArray out;
    EXPECT_THROW(RunWaitAndCaptureOutput(QStringLiteral("/nonexistent/ffmpeg"), {}, &out),
                 ProcessError);
}
