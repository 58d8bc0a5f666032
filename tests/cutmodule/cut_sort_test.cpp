// Renumbering cuts against the store: the list in time order, OK with and without an
// arranged list, "sortieren" with equal starts, a list that no longer fits the stored cuts,
// the captions in both languages, and numbers that persist across a reopened database.
#include "base/Texts.h"
#include "cutmodule/CutSort.h"
#include "playlist/PositionStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct CutSortTest : ::testing::Test {
    testsupport::ScratchHome home;
    QString db;
    const QString title = QStringLiteral("/music/O'Brien.mp3");
    std::unique_ptr<PositionStore> positions;

    void SetUp() override {
        db = home.path() + QStringLiteral("cuts.db");
        reopen();
    }
    void reopen() {
        positions = std::make_unique<PositionStore>();
        ASSERT_TRUE(positions->createVaskeloTables(db));
    }
    CutStore store() { return CutStore(positions->db()); }
    // Cuts A, B, C in time order carrying the given numbers.
    void threeCuts(int a, int b, int c) {
        CutStore s = store();
        ASSERT_TRUE(s.writeCutlist(title, a, 100, 199));
        ASSERT_TRUE(s.writeCutlist(title, b, 300, 399));
        ASSERT_TRUE(s.writeCutlist(title, c, 500, 599));
    }
    // The numbers of A, B and C.
    QList<int> numbersByTime() {
        QList<int> out;
        for (int64_t start : {100, 300, 500})
            for (const StoredCut& c : store().cuts(title))
                if (c.start == start)
                    out << c.nr;
        return out;
    }
};

} // namespace

TEST_F(CutSortTest, ListOkAndSortFollowTheTimeOrder) {
    threeCuts(3, 1, 2);
    CutSorter sorter(positions->db());
    EXPECT_EQ(sorter.FillList(title), QList<int>({3, 1, 2}));

    // OK without dragging changes nothing.
    ASSERT_TRUE(sorter.btn_OKClick(title, {3, 1, 2}));
    EXPECT_EQ(numbersByTime(), QList<int>({3, 1, 2}));
    // The line "-> 1" dragged to the top.
    ASSERT_TRUE(sorter.btn_OKClick(title, {1, 3, 2}));
    EXPECT_EQ(numbersByTime(), QList<int>({1, 3, 2}));

    ASSERT_TRUE(sorter.orderByNumber(title));
    EXPECT_EQ(numbersByTime(), QList<int>({1, 2, 3}));
    // Another title's cuts are not touched.
    ASSERT_TRUE(store().writeCutlist(QStringLiteral("/music/other.mp3"), 7, 0, 10));
    ASSERT_TRUE(sorter.orderByNumber(title));
    EXPECT_EQ(store().cuts(QStringLiteral("/music/other.mp3"))[0].nr, 7);

    // What was assigned is what a restarted program reads.
    ASSERT_TRUE(sorter.btn_OKClick(title, {2, 3, 1}));
    reopen();
    EXPECT_EQ(numbersByTime(), QList<int>({2, 3, 1}));
}

TEST_F(CutSortTest, EqualStartsKeepTheirOldOrder) {
    CutStore s = store();
    ASSERT_TRUE(s.writeCutlist(title, 5, 100, 150));
    ASSERT_TRUE(s.writeCutlist(title, 2, 100, 199));
    ASSERT_TRUE(s.writeCutlist(title, 4, 50, 60));
    CutSorter sorter(positions->db());
    ASSERT_TRUE(sorter.orderByNumber(title));
    QMap<int64_t, int> byStop;
    for (const StoredCut& c : store().cuts(title))
        byStop[c.stop] = c.nr;
    EXPECT_EQ(byStop.value(60), 1);
    EXPECT_EQ(byStop.value(199), 2); // old number 2
    EXPECT_EQ(byStop.value(150), 3); // old number 5
}

TEST_F(CutSortTest, ListsThatNoLongerFitAreRefused) {
    threeCuts(3, 1, 2);
    CutSorter sorter(positions->db());
    const QList<QList<int>> bad = {{1, 2}, {1, 2, 2}, {1, 2, 4}, {1, 2, 3, 4}, {}};
    for (const QList<int>& numbers : bad) {
        EXPECT_FALSE(sorter.btn_OKClick(title, numbers));
        EXPECT_TRUE(sorter.stale());
        EXPECT_EQ(numbersByTime(), QList<int>({3, 1, 2}));
    }
    // A title without cuts: an empty list, and sorting it is harmless.
    EXPECT_TRUE(sorter.FillList(QStringLiteral("/music/none.mp3")).isEmpty());
    EXPECT_TRUE(sorter.orderByNumber(QStringLiteral("/music/none.mp3")));
}

TEST_F(CutSortTest, CaptionsInBothLanguages) {
    for (int language : {1, 2}) {
        Language = language;
        EXPECT_EQ(sortCaption(7), tx(Tx::CutNumberColumn) + QStringLiteral(" -> 7"));
        EXPECT_EQ(numberOfCaption(sortCaption(10)), 10);
        EXPECT_EQ(numberOfCaption(sortCaption(3).toUpper()), 3);
        EXPECT_EQ(numberOfCaption(QStringLiteral("kaputt")), -1);
    }
}
