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
