#include "app/FormSize.h"
#include "base/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, LookupByLanguage) {
    EXPECT_EQ(textFor(1, 177), QStringLiteral("Titel"));
    EXPECT_EQ(textFor(2, 177), QStringLiteral("Title"));
    EXPECT_EQ(textFor(7, 176), QStringLiteral("Nr")); // unknown language shows German
    EXPECT_EQ(textFor(2, 999), QString());            // no such text: empty
    EXPECT_EQ(textById(2000 + 93), QStringLiteral("Exit"));
    // Texts keep their trailing blanks and the two characters backslash n.
    EXPECT_TRUE(textFor(1, 186).endsWith(QStringLiteral("  ")));
    EXPECT_TRUE(textFor(2, 247).contains(QStringLiteral("\\n")));
    EXPECT_EQ(textFor(1, 197), QString::fromUtf16(u"Standard (Gr\u00F6\u00DFe und Position)"));
}

TEST(Texts, EveryListedNumberExistsInBothLanguages) {
    const int listed[] = {3,   26,  47,  60,  93,  105, 122, 150, 167,
                          175, 176, 177, 199, 256, 261, 500, 507};
    for (int n : listed) {
        EXPECT_FALSE(textFor(1, n).isEmpty()) << n;
        EXPECT_FALSE(textFor(2, n).isEmpty()) << n;
    }
}

TEST(FormSize, PartsCount) {
    const QRect def(10, 20, 910, 680);
    QRect r;
    EXPECT_FALSE(parseFormSize(QStringLiteral("1,2,3"), def, &r));
    EXPECT_FALSE(parseFormSize(QStringLiteral("1,2,3,4,5"), def, &r));
    ASSERT_TRUE(parseFormSize(QStringLiteral("100,50,800,600"), def, &r));
    EXPECT_EQ(r, QRect(100, 50, 800, 600));
    ASSERT_TRUE(parseFormSize(QStringLiteral("100,50,wide,600"), def, &r));
    EXPECT_EQ(r, QRect(100, 50, 910, 600));
    EXPECT_EQ(formSizeText(QRect(-5, 3, 910, 680)), QStringLiteral("-5,3,910,680"));
    EXPECT_EQ(standardFormRect(QSize(1920, 1080)), QRect(505, 200, 910, 680));
}
