// vaskelo-tool runs the playlist list commands without loading the audio, tag and picture
// libraries (loading them costs more than a list of 10,000 rows) and every other command in
// vaskelo-tool-full, with its arguments, output and exit status.
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::run;
using testsupport::toolPath;

// What the dynamic loader reports opening for one run of the tool.
QByteArray loaderReport(const QString& tool, const QStringList& args) {
    qputenv("LD_DEBUG", "libs");
    const auto r = run(tool, args);
    qunsetenv("LD_DEBUG");
    return r.err;
}

TEST(ToolFront, ListCommandsLoadNoAudioOrTagLibrary) {
    testsupport::ScratchHome home;
    ASSERT_TRUE(home.ok());
    const QString list = home.path() + QStringLiteral("a.vsk");
    ASSERT_TRUE(testsupport::makeTone(home.path() + QStringLiteral("t.wav"), 0.2));
    ASSERT_EQ(run(toolPath(), {"playlist", "write", list, home.path() + "t.wav"}).exitCode, 0);
    const QList<QStringList> commands = {{"playlist", "read", list},
                                         {"playlist", "load", list},
                                         {"playlist", "scan", home.path() + "t.wav"},
                                         {"playlist", "write", list, home.path() + "t.wav"}};
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QByteArray report = loaderReport(toolPath(), args);
        EXPECT_TRUE(report.contains("libQt6Core")) << "the loader reports what it opens";
        for (const char* heavy : {"libavcodec", "libavformat", "libjpeg", "libpulse"})
            EXPECT_FALSE(report.contains(heavy)) << heavy;
    }
    // The load still does its work: one row for the one file.
    const auto load = run(toolPath(), {"playlist", "load", list});
    EXPECT_EQ(load.exitCode, 0);
    EXPECT_EQ(load.out.trimmed(), "1");
    // Every other command runs in the full tool.
    EXPECT_TRUE(loaderReport(toolPath(), {"--version"}).contains("libavcodec"));
}

TEST(ToolFront, OtherCommandsKeepTheirOutputAndExitStatus) {
    const struct {
        QStringList args;
        int exitCode;
        const char* inOutput;
    } cases[] = {
        {{"no-such-command"}, 2, "unknown command"},
        {{"playlist", "--help"}, 0, "vaskelo-tool playlist print"},
        {{"playlist", "nothing"}, 2, "unknown subcommand"},
        {{"tags", "read", "/nonexistent/x.mp3"}, 1, "x.mp3"},
        {{"playlist", "load", "--help"}, 0, "Usage: vaskelo-tool playlist load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = run(toolPath(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.contains(c.inOutput) || r.err.contains(c.inOutput))
            << r.out.constData() << r.err.constData();
    }
}

// Copied away from the full tool, vaskelo-tool says what is missing instead of failing
// quietly, and still runs the list commands.
TEST(ToolFront, AMissingProgramIsReported) {
    testsupport::ScratchHome home;
    ASSERT_TRUE(home.ok());
    QTemporaryDir dir;
    for (const QString name : {"vaskelo-tool", "vaskelo-tool-lists"})
        ASSERT_TRUE(QFile::copy(testsupport::buildDir() + '/' + name, dir.path() + '/' + name));
    const QString front = dir.path() + QStringLiteral("/vaskelo-tool");
    const auto r = run(front, {"--version"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("vaskelo-tool-full")) << r.err.constData();
    EXPECT_EQ(run(front, {"playlist", "write", dir.path() + "/a.vsk"}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/a.vsk")));
}

} // namespace
