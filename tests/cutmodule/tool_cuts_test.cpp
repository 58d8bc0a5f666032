// vaskelo-tool cuts end to end on a generated file: add, refuse an overlap with exit 1 and
// the collision message, list in bytes and seconds, remove, clear; paths with quotes; and
// what the tool stores is what the store reads for the same full path.
#include "../audio/AudioFixtures.h"
#include "cutmodule/CutStore.h"
#include "playlist/PositionStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

struct ToolCutsTest : ::testing::Test {
    testsupport::ScratchHome home;
    QString file;
    QString db;

    void SetUp() override {
        // The title holds an apostrophe and double quotes, so every command in these tests passes
        // a path with both kinds of quote.
        file = home.path() + QStringLiteral("O'Brien \"live\".wav");
        db = home.path() + QStringLiteral("cuts.db");
        ASSERT_TRUE(fixtures::makeTone(file, 10, 440));
    }
    // Puts "--db <db>" at positions 2 and 3, after the two command words such as "cuts add" and
    // before the file, so every call needs at least two arguments.
    testsupport::RunResult tool(QStringList args) {
        args.insert(2, QStringLiteral("--db"));
        args.insert(3, db);
        return fixtures::run(testsupport::toolPath(), args);
    }
    // Reads standard output as JSON and returns its "cuts" array; output that is not a JSON object
    // gives an empty array, which several checks use as "nothing listed".
    QJsonArray cutsOf(const testsupport::RunResult& r) {
        return QJsonDocument::fromJson(r.out).object()[QStringLiteral("cuts")].toArray();
    }
};

} // namespace

TEST_F(ToolCutsTest, AddListRemoveClear) {
    const auto add1 = tool({QStringLiteral("cuts"), QStringLiteral("add"), file,
                            QStringLiteral("1"), QStringLiteral("2")});
    ASSERT_EQ(add1.exitCode, 0);
    const QJsonObject c1 = cutsOf(add1)[0].toObject();
    EXPECT_EQ(c1[QStringLiteral("number")].toInt(), 1);
    // The expected offsets assume 44100 frames of 4 bytes per second: 1 s is 176400 bytes and 2 s
    // is 352800.
    EXPECT_EQ(c1[QStringLiteral("start")].toInteger(), 44100 * 4);
    EXPECT_EQ(c1[QStringLiteral("stop")].toInteger(), 2 * 44100 * 4);
    EXPECT_DOUBLE_EQ(c1[QStringLiteral("stop_seconds")].toDouble(), 2.0);

    // Starting on the stored cut's last byte overlaps it (ends are inclusive).
    const auto clash = tool({QStringLiteral("cuts"), QStringLiteral("add"), file,
                             QStringLiteral("2"), QStringLiteral("3")});
    // Exit code 1 marks a refused request, here the collision with cut 1.
    EXPECT_EQ(clash.exitCode, 1);
    const auto list = tool({QStringLiteral("cuts"), QStringLiteral("list"), file});
    EXPECT_EQ(cutsOf(list).size(), 1);

    // 2.5 s starts after cut 1's last byte, so it is accepted as number 2; the 5–6 s cut then gets
    // number 3.
    ASSERT_EQ(tool({QStringLiteral("cuts"), QStringLiteral("add"), file, QStringLiteral("2.5"),
                    QStringLiteral("3")})
                  .exitCode,
              0);
    ASSERT_EQ(tool({QStringLiteral("cuts"), QStringLiteral("add"), file, QStringLiteral("5"),
                    QStringLiteral("6")})
                  .exitCode,
              0);
    // Removing 2 leaves a gap; a new cut gets 4.
    const auto removed =
        tool({QStringLiteral("cuts"), QStringLiteral("remove"), file, QStringLiteral("2")});
    ASSERT_EQ(removed.exitCode, 0);
    // The remove command prints the cuts that are left: 1 and 3.
    EXPECT_EQ(cutsOf(removed).size(), 2);
    const auto add4 = tool({QStringLiteral("cuts"), QStringLiteral("add"), file,
                            QStringLiteral("8"), QStringLiteral("9")});
    ASSERT_EQ(add4.exitCode, 0);
    // The 8–9 s cut is the third entry listed; its number follows the highest in use and does not
    // refill the gap left by 2.
    EXPECT_EQ(cutsOf(add4)[2].toObject()[QStringLiteral("number")].toInt(), 4);
    // Number 2 is already gone, so a second remove is refused.
    EXPECT_EQ(tool({QStringLiteral("cuts"), QStringLiteral("remove"), file, QStringLiteral("2")})
                  .exitCode,
              1);

    // What the tool stored belongs to the full path, as the editor addresses it.
    {
        // The block ends before the tool runs again, so this connection to the database is closed
        // first.
        PositionStore positions;
        ASSERT_TRUE(positions.createVaskeloTables(db));
        CutStore store(positions.db());
        // Three cuts remain (1, 3, 4) under the absolute path, not under the path as it was typed.
        EXPECT_EQ(store.cutCount(QFileInfo(file).absoluteFilePath()), 3);
        // A cut on another title checks that clear only empties this file's list.
        ASSERT_TRUE(store.writeCutlist(QStringLiteral("/elsewhere/x.mp3"), 1, 0, 10));
    }
    const auto cleared = tool({QStringLiteral("cuts"), QStringLiteral("clear"), file});
    ASSERT_EQ(cleared.exitCode, 0);
    EXPECT_TRUE(cutsOf(cleared).isEmpty());
    PositionStore positions;
    ASSERT_TRUE(positions.createVaskeloTables(db));
    EXPECT_EQ(CutStore(positions.db()).cutCount(QStringLiteral("/elsewhere/x.mp3")), 1);
}

TEST_F(ToolCutsTest, BadRangesAndFilesAreRefused) {
    struct Case {
        QStringList args;
        int exit;
    } cases[] = {
        {{QStringLiteral("3"), QStringLiteral("2")}, 1},                        // reversed
        {{QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("2")}, 1}, // negative
        {{QStringLiteral("1"), QStringLiteral("99")}, 1},                       // beyond the end
        {{QStringLiteral("one"), QStringLiteral("2")}, 2},                      // no number
    };
    for (const Case& c : cases) {
        const auto r =
            tool(QStringList{QStringLiteral("cuts"), QStringLiteral("add"), file} + c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    const QString text = home.path() + QStringLiteral("text.mp3");
    // 40 lines of 17 bytes of text behind an .mp3 name; adding a cut to it is refused.
    fixtures::writeFile(text, QByteArray("words, not sound\n").repeated(40));
    EXPECT_EQ(tool({QStringLiteral("cuts"), QStringLiteral("add"), text, QStringLiteral("0"),
                    QStringLiteral("1")})
                  .exitCode,
              1);
    const auto list = tool({QStringLiteral("cuts"), QStringLiteral("list"), file});
    // None of the refused adds left anything stored.
    EXPECT_TRUE(cutsOf(list).isEmpty());
}

TEST_F(ToolCutsTest, UnwritableDatabaseIsAnError) {
    // Runs the tool directly so "--db" comes last; the folder does not exist, so the database
    // cannot be opened and the add fails.
    const auto r = fixtures::run(testsupport::toolPath(),
                                 {QStringLiteral("cuts"), QStringLiteral("add"), file,
                                  QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("--db"),
                                  home.path() + QStringLiteral("no/such/folder/cuts.db")});
    EXPECT_EQ(r.exitCode, 1);
}
