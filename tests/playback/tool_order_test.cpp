// vaskelo-tool order: the rows "next" and "previous" go to, end to end, and its refusals.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the tool with "order" put before the given arguments, and returns its exit code, standard
// output and standard error.
testsupport::RunResult order(const QStringList& args) {
    return testsupport::run(testsupport::toolPath(), QStringList{QStringLiteral("order")} + args);
}

} // namespace

TEST(ToolOrder, NextAndPreviousAsThePlayerGoes) {
    struct Case {
        QStringList args;
        const char* out;
    };
    // Rows here count from 1. "next" from the last row wraps to 1, but gives "stop" with --once.
    // "line" repeats the current row when looping. "previous" with --elapsed 3 restarts the row
    // instead of going back, and on row 1 it stays on 1.
    const Case cases[] = {
        {{"next", "5", "2"}, "3\n"},
        {{"next", "5", "5"}, "1\n"}, // repeat wraps to the first row
        {{"next", "5", "5", "--once"}, "stop\n"},
        {{"next", "5", "2", "--option", "line"}, "2\n"},
        {{"next", "5", "2", "--option", "line", "--once"}, "stop\n"},
        {{"next", "1", "1", "--option", "random"}, "1\n"},
        {{"previous", "5", "3"}, "2\n"},
        {{"previous", "5", "3", "--elapsed", "3"}, "3\n"},
        {{"previous", "5", "1"}, "1\n"},
    };
    for (const Case& c : cases) {
        const auto r = order(c.args);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.out, QByteArray(c.out));
    }
}

TEST(ToolOrder, RefusesWhatIsNoList) {
    // A row beyond the count ends with status 1 and a message naming that row.
    const auto beyond = order({"next", "3", "4"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_TRUE(beyond.err.contains("row 4")) << beyond.err.constData();
    // Usage errors end with status 2 and one line on standard error. They cover an unknown
    // command, a missing argument, a word for a number, row 0, an unknown --option and a negative
    // --elapsed.
    for (const QStringList& args :
         {QStringList{"sideways", "3", "1"}, QStringList{"next", "3"},
          QStringList{"next", "three", "1"}, QStringList{"next", "3", "0"},
          QStringList{"next", "3", "1", "--option", "shuffle"},
          QStringList{"previous", "3", "1", "--elapsed", "-2"}}) {
        const auto r = order(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}
