// The waveform's column scale and the editor's time texts.
#include "cutmodule/WaveGeometry.h"

#include <gtest/gtest.h>

TEST(WaveGeometry, ColumnsAreClampedToOneToFourViewWidths) {
    struct Case {
        int64_t length;
        int view;
        int64_t columns, bpp;
    } cases[] = {
        // 10 minutes of 44.1 kHz stereo 16-bit: 10,483.4 wanted, four views at most.
        {105840000, 1262, 5048, 20966},
        // 30 seconds: fewer than one view wanted, one view given.
        {5292000, 1262, 1262, 4193},
        // 2,500 wanted, four views of 100 given.
        {2000000, 100, 400, 5000},
        {20000, 100, 100, 200},
        // Between the bounds: 3,000 wanted.
        {24000000, 1000, 3000, 8000},
        {0, 1262, 1262, 0}, // no audio: no waveform
    };
    for (const Case& c : cases) {
        const WaveGeometry g = waveGeometry(c.length, c.view);
        EXPECT_EQ(g.columns, c.columns) << c.length;
        EXPECT_EQ(g.bytesPerColumn, c.bpp) << c.length;
    }
    const WaveGeometry g = waveGeometry(105840000, 1262);
    EXPECT_EQ(g.columnOf(105840000 - 1), 5048);
    EXPECT_EQ(g.positionOf(10), 209660);
}

TEST(WaveGeometry, HalfwayColumnCountsRoundToEven) {
    // length / (view * 8) exactly x.5 between the clamps.
    EXPECT_EQ(waveGeometry(int64_t(8) * 1000 * 2500 + 4000, 1000).columns, 2500); // 2500.5
    EXPECT_EQ(waveGeometry(int64_t(8) * 1000 * 2501 + 4000, 1000).columns, 2502); // 2501.5
}

TEST(WaveGeometry, TimeTexts) {
    struct Case {
        double seconds;
        const char* text;
        const char* duration;
    } cases[] = {
        {205.12, "00:03:25,120", "03:25"},       {0, "00:00:00,000", "00:00"},
        {3723.0625, "01:02:03,062", "01:02:03"}, // 62.5 ms: the tie goes to even
        {3723.1875, "01:02:03,188", "01:02:03"}, {59.9996, "00:01:00,000", "01:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsToTimeStr(c.seconds), QLatin1String(c.text)) << c.seconds;
        EXPECT_EQ(durationText(c.seconds), QLatin1String(c.duration)) << c.seconds;
    }
}
