// Remembered play positions in vaskelo.db: threshold, exact store, lookup ignoring case.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PositionStore.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh ScratchHome and PositionStore. SetUp creates the tables first, so every
// test starts with listpostbl present and empty.
struct PositionTest : ::testing::Test {
    testsupport::ScratchHome home;
    PositionStore store;

    void SetUp() override { ASSERT_TRUE(store.createVaskeloTables()); }

    // Returns -1 when the count query yields no row, so a failed query can be told apart from an
    // empty table.
    int rows() {
        SqliteStatement q(store.db(), "select count(*) from listpostbl");
        return q.next() ? int(q.int64At(0)) : -1;
    }
};

} // namespace

TEST_F(PositionTest, TableIsCreatedBesideTheProgramExactlyAsSpecified) {
    // The database file is placed under AppPath, not under the scratch home.
    EXPECT_TRUE(QFile::exists(AppPath + QStringLiteral("vaskelo.db")));
    SqliteStatement q(store.db(), "select sql from sqlite_master where name = 'listpostbl'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textAt(0),
              QStringLiteral("CREATE TABLE listpostbl (titel text DEFAULT NULL,titelpos bigint)"));
    // A second start keeps the table and its rows.
    store.writeListposTable(QStringLiteral("/m/a.mp3"), 5000);
    // A second createVaskeloTables must keep the existing table and its single row, not recreate
    // it.
    ASSERT_TRUE(store.createVaskeloTables());
    EXPECT_EQ(rows(), 1);
}

// Positions below 1000 are refused and change nothing. 0 and 999 return false, while exactly 1000
// is stored. 123456789012 needs more than 32 bits and must come back exactly.
TEST_F(PositionTest, PositionsBelowThresholdLeaveTheStoredOne) {
    const QString p = QStringLiteral("/m/a.mp3");
    EXPECT_FALSE(store.writeListposTable(p, 0));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(store.writeListposTable(p, 123456789012LL));
    EXPECT_FALSE(store.writeListposTable(p, 999));
    EXPECT_EQ(store.storedPosition(p), 123456789012LL);
    EXPECT_TRUE(store.writeListposTable(p, 1000));
    EXPECT_EQ(store.storedPosition(p), 1000);
    // Rewriting the same path replaces its row instead of adding one.
    EXPECT_EQ(rows(), 1);
}

TEST_F(PositionTest, ApostrophesQuotesAndLetterCase) {
    // The path holds both quote kinds, a semicolon and SQL text. It must round-trip unchanged and
    // leave the table in place.
    const QString p = QStringLiteral("/m/Rock 'n' Roll \"Live\"; drop table listpostbl.mp3");
    EXPECT_TRUE(store.writeListposTable(p, 44100));
    EXPECT_EQ(store.storedPosition(p), 44100);
    // The lookup ignores letter case, also beyond ASCII.
    EXPECT_EQ(store.storedPosition(p.toUpper()), 44100);
    EXPECT_TRUE(store.writeListposTable(QStringLiteral("/m/\u00c4rger.mp3"), 7000));
    EXPECT_EQ(store.storedPosition(QStringLiteral("/M/\u00e4RGER.MP3")), 7000);
    // Storing with the other letter case adds a second row.
    EXPECT_TRUE(store.writeListposTable(p.toUpper(), 90000));
    // Three rows: the lower-case path, the path with Ä, and the upper-case copy of the first path.
    // A write matches letter case exactly, while a lookup ignores it.
    EXPECT_EQ(rows(), 3);
    EXPECT_FALSE(store.storedPosition(QStringLiteral("/m/other.mp3")).has_value());
}

// Position_merken stores the selected row's position only when the list has rows, a row is
// selected, the title is not a CD title (third argument) and no conversion runs (fourth argument).
TEST_F(PositionTest, RememberAndPlayFromTheSelectedRow) {
    PlaylistModel model;
    EXPECT_FALSE(Position_merken(store, model, false, false, 5000)); // empty list
    model.append({rowForPath(QStringLiteral("/m/a.mp3"), QStringLiteral("1")),
                  rowForPath(QStringLiteral("/m/B.mp3"), QStringLiteral("2"))});
    EXPECT_FALSE(Position_merken(store, model, false, false, 5000)); // no row selected
    model.setSelected(1);
    EXPECT_FALSE(Position_merken(store, model, true, false, 5000)); // CD title
    EXPECT_FALSE(Position_merken(store, model, false, true, 5000)); // converting
    EXPECT_TRUE(Position_merken(store, model, false, false, 5000));
    // A successful store also writes the selected row index to the settings file under itemindex.
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, QStringLiteral("itemindex"), -1), 1);
    EXPECT_EQ(positionForSelected(store, model, false, false), 5000);
    EXPECT_FALSE(positionForSelected(store, model, true, false).has_value());
    EXPECT_TRUE(seekToStored(5000, 5001));
    EXPECT_FALSE(seekToStored(5000, 5000));
}

// Here the database path lies in a folder that does not exist, so opening fails. Later writes
// return false and lookups come back empty, without any error escaping.
TEST(PositionStoreFailure, UnopenableDatabaseLeavesTheFeatureQuiet) {
    PositionStore store;
    EXPECT_FALSE(store.createVaskeloTables(QStringLiteral("/nonexistent-folder/x/vaskelo.db")));
    EXPECT_FALSE(store.writeListposTable(QStringLiteral("/m/a.mp3"), 5000));
    EXPECT_FALSE(store.storedPosition(QStringLiteral("/m/a.mp3")).has_value());
}
