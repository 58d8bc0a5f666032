// The cut list store and its rules: the table text, numbering with gaps, the closed-interval
// overlap check, insert-or-update, deletes that stay within one title, paths with quotes,
// persistence across a reopened database, and a database that cannot be written.
#include "base/Paths.h"
#include "cutmodule/CutStore.h"
#include "playlist/PositionStore.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Each test gets a fresh scratch home. The CutStore is built in SetUp on the connection of the
// already created tables, so it is held in an optional. The title has both kinds of quote to test
// quoting in SQL.
struct CutStoreTest : ::testing::Test {
    testsupport::ScratchHome home;
    PositionStore positions;
    std::optional<CutStore> store;
    const QString title = QStringLiteral("/music/O'Brien \"Live\" - a.mp3");
    const QString other = QStringLiteral("/music/other.mp3");

    void SetUp() override {
        ASSERT_TRUE(positions.createVaskeloTables());
        store.emplace(positions.db());
    }
    // Loads a title's rows into the slot view that checkCut tests against.
    CutSlots slotsOf(const QString& path) {
        CutSlots s;
        s.fill(store->cuts(path));
        return s;
    }
};

} // namespace

// SQLite stores the create text without "IF NOT EXISTS". Apart from that, the text must match byte
// for byte.
TEST_F(CutStoreTest, TableTextIsExactlyTheStoredSchema) {
    EXPECT_EQ(f_createCutlistStr(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS cutlist (titel TEXT NOT NULL,cutnr "
                             "INTEGER NOT NULL,cutstart BIGINT,cutstop BIGINT)"));
    SqliteStatement q(positions.db(), "select sql from sqlite_master where name = 'cutlist'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textAt(0), QStringLiteral("CREATE TABLE cutlist (titel TEXT NOT NULL,cutnr "
                                          "INTEGER NOT NULL,cutstart BIGINT,cutstop BIGINT)"));
    // Thanks to IF NOT EXISTS, a second create on an existing table still succeeds.
    EXPECT_TRUE(store->CreateTable()); // runs again before every single delete
}

// A title with no rows has a maximum of 0, so the next number is 0 + 1 = 1. No column finds a cut.
TEST_F(CutStoreTest, TitleWithoutCuts) {
    EXPECT_EQ(store->f_GetMaxCutNr(title), 0);
    EXPECT_EQ(store->f_SetNewCutNr(title), 1);
    EXPECT_EQ(store->cutCount(title), 0);
    EXPECT_FALSE(store->hasCuts(title));
    for (int64_t x : {0, 5, 1000})
        EXPECT_FALSE(store->cutAtColumn(title, x, 100).has_value());
}

// Both ranges are closed at both ends, so ranges that share the value 200 collide. Each case is
// checked in both orders to show the rule is symmetric.
TEST_F(CutStoreTest, OverlapRuleHasInclusiveEnds) {
    struct Case {
        int64_t a0, a1, b0, b1;
        bool overlaps;
    } cases[] = {
        {100, 200, 200, 300, true},  // shared end byte
        {100, 199, 200, 300, false}, // one byte apart
        {250, 250, 200, 300, true},  // a point inside
        {0, 0, 0, 0, true},          // one byte on one byte
        {301, 400, 200, 300, false}, // after
        {150, 350, 200, 300, true},  // around
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.a0, c.a1, c.b0, c.b1), c.overlaps) << c.a0 << ".." << c.a1;
        EXPECT_EQ(Overlaps(c.b0, c.b1, c.a0, c.a1), c.overlaps) << "swapped " << c.a0;
    }
}

// checkCut returns the offered number (2) when it accepts, and -1 with a message when it refuses.
// The message names the colliding cut and its range, or repeats the range itself when stop < start
// or start is negative. The last two flags say whether the cut is new or selected.
TEST_F(CutStoreTest, SaveCheckAgainstStoredCuts) {
    ASSERT_TRUE(store->writeCutlist(title, 1, 200, 300));
    const CutSlots s = slotsOf(title);
    struct Case {
        int64_t start, stop;
        bool accepted;
        const char* messagePart;
    } cases[] = {
        {100, 200, false, "Neuer Schnitt kollidiert mit Schnitt #1 (200..300)."},
        {100, 199, true, ""},
        {500, 400, false, "500..400"}, // reversed
        {-1, 50, false, "-1..50"},     // negative
        {400, 400, true, ""},          // a one-byte range
    };
    for (const Case& c : cases) {
        const SaveCheck r = checkCut(s, c.start, c.stop, 2, true, false);
        EXPECT_EQ(r.cutnr >= 0, c.accepted) << c.start << ".." << c.stop;
        EXPECT_TRUE(r.message.contains(QLatin1String(c.messagePart))) << r.message.toStdString();
    }
    // Neither a new cut nor a selected one: nothing is checked.
    EXPECT_EQ(checkCut(s, 250, 260, 3, false, false).cutnr, 3);
}

// Once cut 2 is deleted, the next number is still max + 1 = 4, not the freed 2. fill packs the
// rows, so cut 3 moves into slot 2 and slot 3 is empty. The edited cut is skipped by its number,
// not by its slot.
TEST_F(CutStoreTest, NumberingWithGapsSkipsTheEditedCutByItsNumber) {
    ASSERT_TRUE(store->writeCutlist(title, 1, 0, 99));
    ASSERT_TRUE(store->writeCutlist(title, 2, 100, 199));
    ASSERT_TRUE(store->writeCutlist(title, 3, 300, 399));
    ASSERT_TRUE(store->deleteCut(title, 2));
    EXPECT_EQ(store->f_SetNewCutNr(title), 4);
    const CutSlots s = slotsOf(title);
    // Cut 3 sits in slot 2.
    EXPECT_EQ(s.slot(2).nr, 3);
    EXPECT_EQ(s.slot(2).start, 300);
    EXPECT_TRUE(s.isEmpty(3));
    // Editing cut 3 (selected, not new): its own old range is no collision ...
    EXPECT_EQ(checkCut(s, 290, 410, 3, false, true).cutnr, 3);
    // ... but cut 1 still is, and the message names cut 1. Skipping slot 3 (the old way)
    // would have reported cut 3 colliding with itself.
    const SaveCheck hit = checkCut(s, 50, 350, 3, false, true);
    EXPECT_EQ(hit.cutnr, -1);
    EXPECT_TRUE(hit.message.contains(QLatin1String("#1 (0..99)"))) << hit.message.toStdString();
}

// Writing an existing (title, number) pair again replaces its range and adds no second row.
TEST_F(CutStoreTest, SavingAnExistingNumberUpdatesItsRow) {
    ASSERT_TRUE(store->writeCutlist(title, 2, 100, 200));
    ASSERT_TRUE(store->writeCutlist(title, 2, 150, 250));
    EXPECT_EQ(store->cutCount(title), 1);
    const auto cuts = store->cuts(title);
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].start, 150);
    EXPECT_EQ(cuts[0].stop, 250);
}

// Paths with single and double quotes are stored and read back. With cuts 10-20 and 50-60, columns
// 5 and 2 hit cuts 2 and 1, and column 4 falls between them. deleteAllCuts returns the number of
// rows removed (2) and leaves the other titles alone.
TEST_F(CutStoreTest, QuotedPathsAndDeleteAllStayWithinTheirTitle) {
    const QString single = QStringLiteral("/m/O'Brien.mp3");
    const QString dbl = QStringLiteral("/m/\"quoted\".mp3");
    for (const QString& p : {single, dbl, other, title})
        ASSERT_TRUE(store->writeCutlist(p, 1, 10, 20));
    ASSERT_TRUE(store->writeCutlist(dbl, 2, 50, 60));
    EXPECT_EQ(store->f_GetMaxCutNr(dbl), 2);
    EXPECT_TRUE(store->hasCuts(single));
    ASSERT_TRUE(store->cutAtColumn(dbl, 5, 10).has_value());
    EXPECT_EQ(store->cutAtColumn(dbl, 5, 10)->nr, 2);
    EXPECT_EQ(store->cutAtColumn(dbl, 2, 10)->nr, 1);         // the end column is inside
    EXPECT_FALSE(store->cutAtColumn(dbl, 4, 10).has_value()); // between the cuts
    EXPECT_EQ(store->deleteAllCuts(dbl), 2);
    EXPECT_EQ(store->cutCount(dbl), 0);
    for (const QString& p : {single, other, title})
        EXPECT_EQ(store->cutCount(p), 1) << p.toStdString();
}

// Twelve rows fill the first ten slots, and fill returns 2, the rows beyond them. Numbering still
// counts every row, so the next number is 13.
TEST_F(CutStoreTest, MoreThanTenRowsLoadTheFirstTen) {
    for (int nr = 1; nr <= 12; ++nr)
        ASSERT_TRUE(store->writeCutlist(title, nr, nr * 100, nr * 100 + 50));
    CutSlots s;
    EXPECT_EQ(s.fill(store->cuts(title)), 2);
    EXPECT_EQ(s.slot(10).nr, 10);
    EXPECT_EQ(store->f_SetNewCutNr(title), 13);
}

// Positions above 32 bits survive closing and reopening. Creating the tables again keeps the rows
// already there.
TEST_F(CutStoreTest, CutsPersistAcrossAReopenedDatabase) {
    ASSERT_TRUE(store->writeCutlist(title, 1, 1234567890123LL, 1234567890999LL));
    positions.close();
    PositionStore again;
    ASSERT_TRUE(again.createVaskeloTables());
    CutStore reopened(again.db());
    const auto cuts = reopened.cuts(title);
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].start, 1234567890123LL);
}

// A second raw connection holds an exclusive transaction. The 50 ms busy timeout makes the store
// fail quickly instead of waiting. The failure shows as false with lastError set, and as -1 from
// deleteAllCuts.
TEST_F(CutStoreTest, LockedDatabaseRefusesTheWriteWithAMessage) {
    ASSERT_TRUE(store->writeCutlist(title, 1, 10, 20));
    // A second connection holds the write lock.
    sqlite3* other = nullptr;
    const QByteArray file = (iniPath + QStringLiteral("vaskelo.db")).toUtf8();
    ASSERT_EQ(sqlite3_open(file.constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(positions.db().handle(), 50);
    EXPECT_FALSE(store->writeCutlist(title, 2, 30, 40));
    EXPECT_FALSE(store->lastError().isEmpty());
    EXPECT_EQ(store->deleteAllCuts(title), -1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Nothing was written half: the one cut is still there, alone.
    const auto cuts = store->cuts(title);
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].nr, 1);
}

// The file is made read-only only after the store is closed. If the reopened store cannot even
// create its tables, nothing is checked. The mode is set back to 0644 at the end.
TEST_F(CutStoreTest, ReadOnlyDatabaseRefusesTheWrite) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    positions.close();
    const QString file = iniPath + QStringLiteral("vaskelo.db");
    ASSERT_EQ(chmod(file.toUtf8().constData(), 0444), 0);
    PositionStore ro;
    if (ro.createVaskeloTables()) {
        CutStore s(ro.db());
        EXPECT_FALSE(s.writeCutlist(title, 1, 10, 20));
        EXPECT_FALSE(s.lastError().isEmpty());
    }
    chmod(file.toUtf8().constData(), 0644);
}
