/*
 * Checks text lookup by language number and by numeric id, where 1000 + n and 2000 + n name the
 * same text in both languages, and the window-geometry helpers in FormSize.
 */
#include "app/FormSize.h"
#include "base/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, LookupByLanguage) {
    EXPECT_EQ(textFor(1, Tx::TitleColumn), QStringLiteral("Titel"));
    EXPECT_EQ(textFor(2, Tx::TitleColumn), QStringLiteral("Title"));
    EXPECT_EQ(textFor(7, Tx::NumberColumn), QStringLiteral("Nr")); // unknown language shows German
    EXPECT_EQ(textFor(2, Tx(999)), QString());                     // no such text: empty
    EXPECT_EQ(textById(2000 + 93), QStringLiteral("Exit"));
    // Texts keep their trailing blanks and the two characters backslash n.
    EXPECT_TRUE(textFor(1, Tx::CopyFolderText).endsWith(QStringLiteral("  ")));
    EXPECT_TRUE(textFor(2, Tx::InstallerDownloaded).contains(QStringLiteral("\\n")));
    EXPECT_EQ(textFor(1, Tx::StandardSize),
              QString::fromUtf16(u"Standard (Gr\u00F6\u00DFe und Position)"));
}

TEST(Texts, EveryListedNumberExistsInBothLanguages) {
    const int listed[] = {3,   26,  47,  60,  93,  105, 122, 150, 167,
                          175, 176, 177, 199, 256, 261, 500, 507};
    for (int n : listed) {
        EXPECT_FALSE(textById(1000 + n).isEmpty()) << n;
        EXPECT_FALSE(textById(2000 + n).isEmpty()) << n;
    }
}

TEST(FormSize, PartsCount) {
    const QRect def(10, 20, 910, 680);
    QRect r;
    // Only exactly four comma-separated parts are accepted.
    EXPECT_FALSE(parseFormSize(QStringLiteral("1,2,3"), def, &r));
    EXPECT_FALSE(parseFormSize(QStringLiteral("1,2,3,4,5"), def, &r));
    ASSERT_TRUE(parseFormSize(QStringLiteral("100,50,800,600"), def, &r));
    EXPECT_EQ(r, QRect(100, 50, 800, 600));
    ASSERT_TRUE(parseFormSize(QStringLiteral("100,50,wide,600"), def, &r));
    // A part that is not a number takes the default's value: here the default width, 910.
    EXPECT_EQ(r, QRect(100, 50, 910, 600));
    EXPECT_EQ(formSizeText(QRect(-5, 3, 910, 680)), QStringLiteral("-5,3,910,680"));
    // The standard rectangle is centred on the screen: (1920-910)/2 = 505 and (1080-680)/2 = 200.
    EXPECT_EQ(standardFormRect(QSize(1920, 1080)), QRect(505, 200, 910, 680));
}
