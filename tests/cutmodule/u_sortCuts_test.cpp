// The sort-cuts dialog offscreen against the store: the lines in time order, a line moved to
// the top and OK, "sortieren" at once, a title without cuts, and a list that went stale
// while the dialog was open.
#include "base/Texts.h"
#include "cutmodule/u_sortCuts.h"
#include "playlist/PositionStore.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct SortDialogTest : ::testing::Test {
    testsupport::ScratchHome home;
    PositionStore positions;
    QStringList told;
    const QString title = QStringLiteral("/music/a.mp3");

    static void SetUpTestSuite() { testsupport::guiApp(); }
    void SetUp() override {
        ASSERT_TRUE(positions.createVaskeloTables());
        CutStore s(positions.db());
        // A, B, C in time order carry 3, 1, 2.
        ASSERT_TRUE(s.writeCutlist(title, 3, 100, 199));
        ASSERT_TRUE(s.writeCutlist(title, 1, 300, 399));
        ASSERT_TRUE(s.writeCutlist(title, 2, 500, 599));
    }
    std::unique_ptr<Tfrm_sortCuts> dialog(const QString& path) {
        auto d = std::make_unique<Tfrm_sortCuts>(positions.db());
        d->tell = [this](const QString& t) { told << t; };
        d->setPath(path);
        d->show();
        return d;
    }
    static QStringList lines(const Tfrm_sortCuts& d) {
        QStringList out;
        for (int i = 0; i < d.ListView->count(); ++i)
            out << d.ListView->item(i)->text();
        return out;
    }
    QList<int> numbersByTime() {
        QList<int> out;
        for (int64_t start : {100, 300, 500})
            for (const StoredCut& c : CutStore(positions.db()).cuts(title))
                if (c.start == start)
                    out << c.nr;
        return out;
    }
};

} // namespace

TEST_F(SortDialogTest, MoveALineAndConfirm) {
    auto d = dialog(title);
    EXPECT_EQ(d->windowTitle(), tx(Tx::SortCutsCaption));
    EXPECT_EQ(d->btn_sort->text(), tx(Tx::SortCuts));
    EXPECT_EQ(lines(*d), QStringList({sortCaption(3), sortCaption(1), sortCaption(2)}));
    EXPECT_TRUE(d->ListView->dragEnabled());
    EXPECT_EQ(d->ListView->dragDropMode(), QAbstractItemView::InternalMove);
    // The line "-> 1" moved to the top, as a drop before the first line does.
    d->ListView->insertItem(0, d->ListView->takeItem(1));
    d->btn_OK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(numbersByTime(), QList<int>({1, 3, 2}));
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(SortDialogTest, SortRenumbersAtOnceAndCancelKeepsIt) {
    auto d = dialog(title);
    d->btn_sort->click();
    EXPECT_EQ(numbersByTime(), QList<int>({1, 2, 3}));
    EXPECT_EQ(lines(*d), QStringList({sortCaption(1), sortCaption(2), sortCaption(3)}));
    d->btn_close->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(numbersByTime(), QList<int>({1, 2, 3}));
}

TEST_F(SortDialogTest, NoCutsAndStaleLists) {
    auto none = dialog(QStringLiteral("/music/none.mp3"));
    EXPECT_EQ(none->ListView->count(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], tx(Tx::NoCutsSaved));

    auto d = dialog(title);
    // A cut deleted while the dialog is open: OK refuses and reloads.
    ASSERT_TRUE(CutStore(positions.db()).deleteCut(title, 2));
    d->btn_OK->click();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1], tx(Tx::SortCutsStale));
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(lines(*d), QStringList({sortCaption(3), sortCaption(1)}));
}
