// vaskelo-tool skins: the list in the program's order with the stored choice marked, and the
// check that fails a sheet that does not parse or whose texts do not read, naming why.
#include "base/Texts.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::writeFile;

// Every run goes to the tool's skins command, with the given arguments after it.
testsupport::RunResult tool(const QStringList& args) {
    return testsupport::run(testsupport::toolPath(), QStringList{QStringLiteral("skins")} + args);
}

// Black on white, plus #111111 as plain text: every pair reads.
const QByteArray kReadable = "QMainWindow { background: #ffffff; color: #000000; }\n"
                             "QWidget { color: #111111; }\n";

} // namespace

// Each line is the index, a tab, the name, and "chosen" on the stored style. The order is the
// program's: the default first, then the rest regardless of case. With no settings file, the
// default at index 0 is marked.
TEST(ToolSkins, ListsInProgramOrderAndMarksTheChoice) {
    testsupport::ScratchHome home;
    const QString folder = home.path() + "styles/";
    QDir().mkpath(folder);
    for (const char* name : {"Zinc.qss", "amber.qss", "Cyan Dusk.qss"})
        ASSERT_TRUE(writeFile(folder + name, kReadable));
    auto r = tool({"list", "--folder", folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0\tCyan Dusk\tchosen\n1\tamber\n2\tZinc\n");

    // A settings file in the home that names Zinc at index 2 moves the mark.
    ASSERT_TRUE(writeFile(home.path() + "vaskelo.ini", "[settings]\nskin=Zinc\nskinindex=2\n"));
    r = tool({"list", "--folder", folder});
    EXPECT_EQ(r.out, "0\tCyan Dusk\n1\tamber\n2\tZinc\tchosen\n");
}

TEST(ToolSkins, CheckFailsUnreadableAndBrokenSheets) {
    testsupport::ScratchHome home;
    const QString folder = home.path() + "styles/";
    QDir().mkpath(folder);
    ASSERT_TRUE(writeFile(folder + "Good.qss", kReadable));
    ASSERT_TRUE(writeFile(folder + "Faint.qss",
                          kReadable + "QMenu { background: #ffffff; color: #aaaaaa; }\n"));
    ASSERT_TRUE(writeFile(folder + "Broken.qss", "QWidget { color: #000;\n"));
    ASSERT_TRUE(testsupport::makeFifo(folder + "Pipe.qss"));

    auto r = tool({"check", "Good", "--folder", folder});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith("ok\tGood\t")) << r.out.toStdString();

    // #aaaaaa on white has a ratio of 2.32; the report names the rule's line, its selector and
    // both colours.
    r = tool({"check", "Faint", "--folder", folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("FAIL\tFaint")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("line 3, QMenu: text #aaaaaa on #ffffff, ratio 2.32"))
        << r.out.toStdString();

    // A broken sheet, a FIFO, an absent style, a name reaching out of the folder and a file given
    // by --file each fail with exit code 1.
    const struct {
        QStringList args;
        const char* line;
    } failing[] = {
        {{"Broken"}, "FAIL\tBroken\tline 1: } expected\n"},
        {{"Pipe"}, "not a regular file"},
        {{"Absent"}, "FAIL\tAbsent\t"},
        {{"../styles/Good"}, "FAIL\t../styles/Good\tnot a style name\n"},
        {{"--file", folder + "Broken.qss"}, "line 1: } expected"},
    };
    for (const auto& c : failing) {
        // Each run is bounded at 10 s, in case opening the FIFO waits for a writer.
        bool done = testsupport::returnsWithin(10000, folder + "Pipe.qss", [&] {
            r = tool(QStringList{"check", "--folder", folder} + c.args);
        });
        ASSERT_TRUE(done);
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_TRUE(r.out.contains(c.line)) << r.out.toStdString();
    }

    // All of them at once: every sheet is reported, and the run fails.
    r = tool({"check", "--folder", folder});
    EXPECT_EQ(r.exitCode, 1);
    // At least three lines come out for the four sheets, and Good is still reported ok among the
    // failures.
    EXPECT_EQ(r.out.count('\n') >= 3, true) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ok\tGood")) << r.out.toStdString();
}

// The styles beside the program (the build folder lays them out as an install does) pass.
TEST(ToolSkins, ShippedStylesPass) {
    const auto r = tool({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Each ok line after the first follows a newline; the +1 allows for the first line, which has
    // no newline before it.
    EXPECT_GE(r.out.count("\nok\t") + 1, 12) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("FAIL")) << r.out.toStdString();
}
