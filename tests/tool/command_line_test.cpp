// vaskelo-tool's command line: help for the tool and every command, one line and exit status 2
// for whatever it does not understand, and the program's one version.
#include "base/Version.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts the built tool as a separate process, so exit status, stdout and stderr are
// checked as a caller of the command line gets them.
testsupport::RunResult tool(const QStringList& args) {
    return testsupport::run(testsupport::toolPath(), args);
}

const QStringList kCommands = {"tags read",      "tags write", "decode", "playlist read",
                               "playlist write", "convert",    "order"};

TEST(ToolCommandLine, HelpNamesEveryCommand) {
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"-h"}}) {
        const auto r = tool(args);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty());
        for (const QString& c : kCommands)
            EXPECT_TRUE(r.out.contains(("vaskelo-tool " + c + " ").toUtf8())) << c.toStdString();
        EXPECT_TRUE(r.out.contains("--version"));
    }
}

TEST(ToolCommandLine, EveryCommandHasItsOwnHelp) {
    // Commands missing from this map get an empty list from value(), so for them only the usage
    // line and empty stderr are checked.
    const QMap<QString, QStringList> options = {{"tags write", {"--set", "--cover"}},
                                                {"decode", {"--from", "--seconds", "--raw"}},
                                                {"convert", {"--to"}},
                                                {"order", {"--option", "--once", "--elapsed"}}};
    for (const QString& c : kCommands) {
        // Wherever --help stands, it wins over missing or wrong arguments.
        for (const QStringList& tail : {QStringList{"--help"}, QStringList{"x.mp3", "-h"}}) {
            const auto r = tool(c.split(' ') + tail);
            EXPECT_EQ(r.exitCode, 0) << c.toStdString();
            EXPECT_TRUE(r.out.startsWith(("Usage: vaskelo-tool " + c).toUtf8()))
                << r.out.constData();
            for (const QString& o : options.value(c))
                EXPECT_TRUE(r.out.contains(o.toUtf8())) << c.toStdString() << o.toStdString();
            EXPECT_TRUE(r.err.isEmpty());
        }
    }
    // A group's help must list each of its subcommands, matched by the "group " prefix: for "tags"
    // that is "tags read" and "tags write".
    for (const QString group : {"tags", "playlist"}) {
        const auto r = tool({group, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        for (const QString& c : kCommands) {
            if (c.startsWith(group + " ")) {
                EXPECT_TRUE(r.out.contains(("vaskelo-tool " + c).toUtf8())) << c.toStdString();
            }
        }
    }
}

TEST(ToolCommandLine, WhatItDoesNotUnderstandIsOneLineAndStatus2) {
    const struct {
        QStringList args;
        // Quoted fragments check that the rejected word itself is echoed back in quotes, not just
        // a generic complaint.
        const char* named; // the word the line must name
    } cases[] = {
        {{}, "needs a command"},
        {{"frobnicate"}, "\"frobnicate\""},
        {{"--frobnicate"}, "\"--frobnicate\""},
        {{"tags"}, "needs a subcommand"},
        {{"tags", "frobnicate", "x.mp3"}, "\"frobnicate\""},
        {{"playlist", "frobnicate"}, "\"frobnicate\""},
        {{"tags", "read", "x.mp3", "--frobnicate"}, "\"--frobnicate\""},
        {{"tags", "read", "x.mp3", "y.mp3"}, "expects FILE"},
        {{"tags", "write", "x.mp3", "--set"}, "--set needs KEY=VALUE"},
        {{"tags", "write", "x.mp3", "--set", "nosuchkey=1"}, "nosuchkey"},
        {{"tags", "write", "x.mp3", "--remove-cover=yes"}, "--remove-cover takes no value"},
        {{"decode"}, "expects FILE"},
        {{"decode", "x.mp3", "--from", "soon"}, "\"soon\""},
        {{"decode", "x.mp3", "--seconds", "-1"}, "--seconds"},
        {{"decode", "x.mp3", "-x"}, "\"-x\""},
        {{"playlist", "write"}, "expects OUT.vsk"},
        {{"convert", "mp3"}, "expects"},
        {{"convert", "aiff", "x.wav"}, "\"aiff\""},
        {{"convert", "mp3", "x.wav", "--to"}, "--to needs FOLDER"},
        {{"convert", "mp3", "x.wav", "--too", "y"}, "\"--too\""},
    };
    for (const auto& c : cases) {
        const auto r = tool(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_TRUE(r.out.isEmpty()) << what;
        // Exactly one newline: a single error line passes, while a usage dump or a second message
        // on stderr fails.
        EXPECT_EQ(r.err.count('\n'), 1) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.named)) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains("--help")) << what;
    }
}

TEST(ToolCommandLine, DoubleDashEndsTheOptions) {
    QTemporaryDir dir;
    const QString odd = dir.filePath("--odd.mp3");
    // After "--", "--odd.mp3" must be taken as a file, so the result is "not found" with status 1
    // rather than an unknown option with status 2; the fresh temporary folder guarantees the file
    // is absent.
    const auto r = tool({"tags", "read", "--", odd});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(odd.toUtf8() + ": file or folder not found")) << r.err.constData();
}

TEST(ToolCommandLine, VersionIsTheProgramsVersion) {
    const auto r = tool({"--version"});
    ASSERT_EQ(r.exitCode, 0);
    // The output must be the version and one newline, with nothing else.
    EXPECT_EQ(QString::fromUtf8(r.out), programVersion() + "\n");
    // All four numbers, as the window title and the about box show them.
    EXPECT_EQ(programVersion().count('.'), 3);
}

} // namespace
