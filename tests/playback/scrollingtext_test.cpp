#include "playback/ScrollingText.h"

#include <gtest/gtest.h>

TEST(ScrollingText, ShortTextIsCentred) {
    ScrollingText t;
    t.setText(QStringLiteral("Song"), 40, 200);
    t.step(40, 200);
    EXPECT_FALSE(t.scrolls());
    EXPECT_EQ(t.x(40, 200), 80);
}

TEST(ScrollingText, LongTextScrollsOutAndReentersFromTheRight) {
    ScrollingText t;
    t.setText(QStringLiteral("a long title"), 300, 200);
    EXPECT_TRUE(t.scrolls());
    t.step(300, 200);
    EXPECT_EQ(t.x(300, 200), 0);
    t.step(300, 200);
    EXPECT_EQ(t.x(300, 200), -1);
    for (int i = 0; i < 300; ++i)
        t.step(300, 200);
    EXPECT_EQ(t.x(300, 200), 200); // re-entered at the right edge
    t.step(300, 200);
    EXPECT_EQ(t.x(300, 200), 199);
}

TEST(ScrollingText, OnlyAMovingTextAsksToBePainted) {
    ScrollingText t;
    t.setText(QStringLiteral("Song"), 40, 200);
    EXPECT_TRUE(t.step(40, 200)); // first placement
    EXPECT_FALSE(t.step(40, 200));
    EXPECT_FALSE(t.step(40, 200));

    t.setText(QStringLiteral("a long title"), 300, 200);
    for (int i = 0; i < 400; ++i) // out at the left and back in from the right
        ASSERT_TRUE(t.step(300, 200)) << i;

    // The box grew wide enough: the text stops, is placed in the middle once, then rests.
    EXPECT_TRUE(t.step(300, 400));
    EXPECT_EQ(t.x(300, 400), 50);
    EXPECT_FALSE(t.step(300, 400));
}
