/*
 * Pins down the pure playback rules: the row the player goes to when a title ends (nextTrack) or
 * on "previous" (previousTrack), the random row picker f_fn_zufall, the time format of SecToTime,
 * and the bitrate and type texts of the status line. nextTrack takes its random picker as an
 * argument, so the test passes a fixed one and the random branch gives a known row. The tables run
 * case by case under SCOPED_TRACE, so a failing case names its option, loop mode and starting row.
 */
#include "playback/PlayRules.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Exactly one of nachListe, zufall and onlyThisLine is set, chosen by comparing the name with
// "list", "random" or "line". Any other name, such as "none", leaves all three false, which is the
// plain "no rule" case.
PlaybackOptions opts(const char* which, bool loop) {
    PlaybackOptions o;
    o.nachListe = QByteArray(which) == "list";
    o.zufall = QByteArray(which) == "random";
    o.onlyThisLine = QByteArray(which) == "line";
    o.playloop = loop;
    return o;
}

} // namespace

TEST(TrackAdvance, EveryOptionOnTheLastRowAndBefore) {
    struct Case {
        const char* option;
        bool loop;
        int current; // of 4 rows
        bool play;
        int row; // -2: any random row
    };
    // Read down the table. "list" steps one row on and wraps to row 0 only when looping. "random"
    // stops after the last row unless looping. "line" and "none" stop unless looping, and then
    // replay the row that ended: row 1 gives 1 and row 3 gives 3.
    const Case cases[] = {
        {"list", false, 1, true, 2},    {"list", false, 3, false, -1},
        {"list", true, 1, true, 2},     {"list", true, 3, true, 0},
        {"random", false, 1, true, -2}, {"random", false, 3, false, -1},
        {"random", true, 1, true, -2},  {"random", true, 3, true, -2},
        {"line", false, 1, false, -1},  {"line", false, 3, false, -1},
        {"line", true, 1, true, 1},     {"line", true, 3, true, 3},
        {"none", false, 1, false, -1},  {"none", false, 3, false, -1},
        {"none", true, 1, true, 1},     {"none", true, 3, true, 3},
    };
    const auto random = [](int n) { return n - 1; };
    for (const Case& c : cases) {
        const AdvanceDecision d = nextTrack(4, c.current, opts(c.option, c.loop), random);
        SCOPED_TRACE(std::string(c.option) + (c.loop ? " loop " : " once ") +
                     std::to_string(c.current));
        EXPECT_EQ(d.play, c.play);
        if (c.play) {
            EXPECT_EQ(d.row, c.row == -2 ? 3 : c.row);
        }
    }
    // An empty list has nothing to play, even with "list" and looping on.
    EXPECT_FALSE(nextTrack(0, 0, opts("list", true), random).play);
}

TEST(TrackAdvance, RandomCanPickEveryRowIncludingTheOneThatEnded) {
    std::set<int> seen;
    // 400 draws over 5 rows. Every value in 0..4 has to come up at least once, so the picker may
    // not leave out any row.
    for (int i = 0; i < 400; ++i) {
        const int r = f_fn_zufall(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// The title length picks the form. 59 minutes gives mm:ss, and 61 minutes gives h:mm:ss with an
// unpadded hour; for example, 3725 s becomes 1:02:05. The last case expects "00:00:00" for -1 s.
TEST(SecToTime, FormFollowsTheTitleLength) {
    EXPECT_EQ(SecToTime(0, 59 * 60), QStringLiteral("00:00"));
    EXPECT_EQ(SecToTime(3599, 59 * 60), QStringLiteral("59:59"));
    EXPECT_EQ(SecToTime(5, 61 * 60), QStringLiteral("0:00:05"));
    EXPECT_EQ(SecToTime(3725, 61 * 60), QStringLiteral("1:02:05"));
    EXPECT_EQ(SecToTime(-1, 100), QStringLiteral("00:00:00"));
}

TEST(StatusTexts, BitrateAndType) {
    EXPECT_EQ(bitrateText(".mp3", 192, false), QStringLiteral("192 kbit/s"));
    // The "(vbr)" suffix appears only for .mp3; the .ogg case passes vbr true and still gets the
    // plain text.
    EXPECT_EQ(bitrateText(".mp3", 187, true), QStringLiteral("187 kbit/s (vbr)"));
    EXPECT_EQ(bitrateText(".ogg", 128, true), QStringLiteral("128 kbit/s"));
    EXPECT_EQ(bitrateText(".flac", 905, false), QStringLiteral("905 kbit/s"));
    EXPECT_EQ(bitrateText(".wma", 128, false), QStringLiteral("128 kbits/s"));
    // The type text is the extension in upper case, without its dot, after two blanks.
    EXPECT_EQ(typeText(".flac"), QStringLiteral("  FLAC"));
}

TEST(TrackPrevious, RowBeforeEarlyAndRestartLater) {
    struct Case {
        int count;
        int current;
        int elapsed;
        int row; // -1: nothing to go to
    };
    const Case cases[] = {
        {4, 2, 0, 1},  {4, 2, 2, 1},  // early in the title: the row before
        {4, 2, 3, 2},  {4, 2, 90, 2}, // from three full seconds on: the title again
        {4, 0, 0, 0},  {4, 0, 10, 0}, // the first row has no row before: it restarts
        {4, 3, 1, 2},  {1, 0, 0, 0},  // last row, single row
        {0, 0, 0, -1}, {4, -1, 0, -1}, {4, 4, 0, -1}, // empty list, no row, a stale row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows, row " + std::to_string(c.current) +
                     " after " + std::to_string(c.elapsed) + " s");
        // -1 means there is no row to go to; every other result is a row index.
        EXPECT_EQ(previousTrack(c.count, c.current, c.elapsed), c.row);
    }
}
