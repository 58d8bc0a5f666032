// The spectrum's frame rules: bar values from the magnitudes, how bars and peak markers sink,
// and the pixels of whole frames against images drawn out by hand.
#include "sound/Spectrum.h"
#include "sound/SpectrumFeed.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Fft = std::array<float, TSpectrum::kFftValues>;

TEST(Spectrum, BarValueIsFiveHundredTimesTheMagnitudeUpToSpecHeight) {
    struct Case {
        float magnitude;
        int specHeight, bar;
    } cases[] = {
        {0.3f, 100, 100},  {0.3f, 200, 150}, {0.3f, 95, 95},  {-0.1f, 100, 50},
        {0.0099f, 100, 4}, {0.0f, 100, 0},   {NAN, 100, 100}, {INFINITY, 60, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSpectrum::barValue(c.magnitude, c.specHeight), c.bar)
            << c.magnitude << " " << c.specHeight;
}

TEST(Spectrum, ABarOf90SinksToNothingIn30FramesAndItsPeakIn90) {
    TSpectrum s(200, 100);
    Fft fft{};
    fft[5] = 0.18f; // 90, in column 0
    s.Draw(fft.data());
    EXPECT_EQ(s.FFTFallOff()[0], 90);
    EXPECT_EQ(s.FFTPeacks()[0], 90);
    fft.fill(0);
    for (int frame = 1; frame <= 90; ++frame) {
        s.Draw(fft.data());
        if (frame == 29)
            EXPECT_EQ(s.FFTFallOff()[0], 3);
        if (frame == 30)
            EXPECT_EQ(s.FFTFallOff()[0], 0);
        if (frame == 89)
            EXPECT_EQ(s.FFTPeacks()[0], 1);
    }
    EXPECT_EQ(s.FFTPeacks()[0], 0);
    // A new value at or above the sinking bar takes it over at once.
    fft[5] = 0.021f;
    s.Draw(fft.data());
    EXPECT_EQ(s.FFTFallOff()[0], 10);
}

// The frame as text: one character per pixel, by colour.
QString picture(const TSpectrum& s) {
    QStringList rows;
    for (int y = 0; y < s.height(); ++y) {
        QString row;
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t p = s.pixel(x, y);
            row += p == 0xff000000u   ? QLatin1Char('.')
                   : p == 0xffffffffu ? QLatin1Char('#')
                   : p == 0xffffff00u ? QLatin1Char('^')
                                      : QLatin1Char('?');
        }
        rows << row;
    }
    return rows.join(QLatin1Char('\n'));
}

TEST(Spectrum, ColumnFramesMatchTheirDrawnImages) {
    SpectrumStyle style;
    style.DrawType = 1;
    style.ColWidth = 2;
    style.SpecHeight = 5;
    TSpectrum s(12, 6, style);
    Fft fft{};
    fft[5] = 0.006f; // 3
    fft[6] = 0.5f;   // 5, the most there is
    fft[8] = 0.002f; // 1
    s.Draw(fft.data());
    EXPECT_EQ(picture(s), QStringLiteral("............\n"
                                         "...##.......\n"
                                         "...##.......\n"
                                         "##.##.......\n"
                                         "##.##.......\n"
                                         "##.##....##."));
    fft.fill(0);
    s.Draw(fft.data());
    // Bars sank by 3, peak markers by 1 and now stand above them.
    EXPECT_EQ(picture(s), QStringLiteral("............\n"
                                         "............\n"
                                         "...^^.......\n"
                                         "............\n"
                                         "^^.##.......\n"
                                         "...##......."));
}

TEST(Spectrum, LineFramesAndWidthFitting) {
    TSpectrum lines(4, 5);
    Fft fft{};
    fft[5] = 0.008f; // 4
    fft[7] = 0.004f; // 2
    lines.Draw(fft.data());
    fft.fill(0);
    lines.Draw(fft.data());
    // Bars 1 and 0, peaks 3 and 1: a line reaches up to (not onto) its top pixel.
    EXPECT_EQ(picture(lines), QStringLiteral("....\n"
                                             "....\n"
                                             "#...\n"
                                             "....\n"
                                             "..#."));

    SpectrumStyle fit;
    fit.DrawType = 1;
    fit.FitWidth = true;
    fit.ShowPeak = false;
    TSpectrum wide(3 * TSpectrum::kColumns, 4, fit);
    fft.fill(1.0f);
    wide.Draw(fft.data());
    // 129 columns, two pixels each with one between, filling the width to its last gap.
    int lit = 0;
    for (int x = 0; x < wide.width(); ++x)
        lit += wide.pixel(x, 3) == 0xffffffffu;
    EXPECT_EQ(lit, 2 * TSpectrum::kColumns);
    EXPECT_EQ(wide.pixel(385, 0), 0xffffffffu);
    EXPECT_EQ(wide.pixel(386, 0), 0xff000000u);
}

TEST(Spectrum, BackgroundPictureShowsUnderTheBars) {
    SpectrumStyle style;
    style.DrawType = 1;
    style.ColWidth = 1;
    TSpectrum s(4, 2, style);
    const uint32_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.SetBackGround(true, picture, 4, 2);
    Fft fft{};
    fft[6] = 0.002f; // column 1 at x = 2, one pixel high
    s.Draw(fft.data());
    EXPECT_EQ(s.pixel(0, 0), 1u);
    EXPECT_EQ(s.pixel(3, 1), 8u);
    EXPECT_EQ(s.pixel(2, 1), 0xffffffffu);
}

// Frames after the first repaint only the columns that moved; they must equal frames drawn
// whole, and every pixel that changed must lie in the area reported for repainting.
TEST(Spectrum, RepaintingWhatMovedGivesTheSameFramesAsDrawingWhole) {
    struct Case {
        const char* name;
        int width, height, drawType, colWidth;
        bool fit, showPeak, frmClear, picture;
    } cases[] = {
        {"lines", 200, 100, 0, 5, false, true, true, false},
        {"columns past the edge", 574, 60, 1, 5, false, true, true, false},
        {"fitted columns", 574, 60, 1, 5, true, true, true, false},
        {"fitted columns sharing pixels", 100, 60, 1, 5, true, true, true, false},
        {"no peaks", 300, 40, 1, 1, true, false, true, false},
        {"background picture", 260, 50, 1, 1, false, true, true, true},
        {"no clearing", 200, 100, 1, 2, false, true, false, false},
    };
    for (const Case& c : cases) {
        SpectrumStyle style;
        style.DrawType = c.drawType;
        style.ColWidth = c.colWidth;
        style.FitWidth = c.fit;
        style.ShowPeak = c.showPeak;
        style.FrmClear = c.frmClear;
        style.SpecHeight = c.height - 5;
        style.PeakColor = 0xffff0000;
        TSpectrum fast(c.width, c.height, style), whole(c.width, c.height, style);
        std::vector<uint32_t> picture(size_t(c.width * c.height));
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
        if (c.picture) {
            fast.SetBackGround(true, picture.data(), c.width, c.height);
            whole.SetBackGround(true, picture.data(), c.width, c.height);
        }
        uint32_t seed = 7;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        Fft fft{};
        for (int frame = 0; frame < 200; ++frame) {
            // Loud stretches, silence and single spikes, so bars jump, sink and stand still.
            for (float& v : fft)
                v = frame % 50 > 40 ? 0.0f : float(next() % 1000) / 1000.0f * 0.3f;
            if (frame % 7 == 0)
                fft[size_t(5 + next() % 129)] = 1.0f;
            std::vector<uint32_t> before(fast.bits(), fast.bits() + c.width * c.height);
            whole.setStyle(whole.style()); // forces a whole frame
            fast.Draw(fft.data());
            whole.Draw(fft.data());
            const TSpectrum::Area a = fast.changed();
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    ASSERT_EQ(fast.pixel(x, y), whole.pixel(x, y))
                        << c.name << ": frame " << frame << " at " << x << "," << y;
                    if (before[size_t(y * c.width + x)] != fast.pixel(x, y))
                        ASSERT_TRUE(x >= a.left && x < a.right && y >= a.top && y < a.bottom)
                            << c.name << ": frame " << frame << " changed " << x << "," << y
                            << " outside the reported area";
                }
        }
    }
}

// New colours while nothing plays: the last frame is painted again in them, the bars where
// they stood, exactly as if the colours had been there from the start, and later frames go
// on from there.
TEST(Spectrum, RedrawShowsTheLastFrameInNewColours) {
    struct Case {
        const char* name;
        int drawType;
        bool fit;
    } cases[] = {{"columns", 1, false}, {"fitted columns", 1, true}, {"lines", 0, false}};
    for (const Case& c : cases) {
        SpectrumStyle plain;
        plain.DrawType = c.drawType;
        plain.FitWidth = c.fit;
        plain.SpecHeight = 55;
        plain.BkgColor = 0xffffffff;
        plain.PenColor = 0xff000000;
        plain.PeakColor = 0xffffffff;
        SpectrumStyle dark = plain;
        dark.BkgColor = 0xff15202a;
        dark.PenColor = 0xff35c2d8;
        dark.PeakColor = 0xffd8e6ec;
        TSpectrum changed(400, 60, plain), always(400, 60, dark);
        Fft fft{};
        for (int frame = 0; frame < 6; ++frame) {
            for (size_t i = 5; i < 134; ++i)
                fft[i] = frame < 3 ? float(i % 40) / 500.0f : 0.0f;
            changed.Draw(fft.data());
            always.Draw(fft.data());
        }
        const auto bars = changed.FFTFallOff();
        changed.setStyle(dark);
        changed.Redraw();
        EXPECT_EQ(changed.FFTFallOff(), bars) << c.name << ": the bars did not stand still";
        EXPECT_FALSE(changed.changed().empty());
        auto same = [&](const char* when) {
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 400; ++x)
                    ASSERT_EQ(changed.pixel(x, y), always.pixel(x, y))
                        << c.name << " " << when << " at " << x << "," << y;
        };
        same("after the redraw");
        changed.Draw(fft.data());
        always.Draw(fft.data());
        same("on the next frame");
    }
}

TEST(Spectrum, FeedDrawsOnlyForAPlayingChannel) {
    SpectrumFeed feed;
    TSpectrum s(10, 10);
    EXPECT_FALSE(feed.tick(0, &s));
    EXPECT_FALSE(feed.tick(12345, &s)) << "no such channel";
    EXPECT_TRUE(feed.lastFrame(&s));
    EXPECT_FALSE(feed.lastFrame(nullptr));
}

} // namespace
