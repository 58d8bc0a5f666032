// Where the folder picker goes: the centre of the owner's monitor, the centre of the owner or
// a fixed corner; halves are cut toward zero and a centred dialog stays on its monitor.
#include "settings/FolderPlacement.h"

#include <gtest/gtest.h>

namespace {

using settings::TDialogPositionMode;

// Each case calls dialogTopLeft with a mode, an owner frame, a monitor's available area, a dialog
// size and a fixed corner, then compares the returned top-left point.
TEST(FolderPlacement, EachModeWithAndWithoutOwner) {
    struct Case {
        const char* name;
        TDialogPositionMode mode;
        QRect owner;
        QRect monitor;
        QSize dialog;
        QPoint fixed;
        QPoint expected;
    };
    // Most centred cases use this monitor: a 600x400 dialog starts at 960 - 300 = 660 and 540 -
    // 200 = 340.
    const QRect fullHd(0, 0, 1920, 1080);
    // This monitor sits at negative x, so the sums must hold below zero. Its centre is x = -1280 +
    // 640 = -640 and y = 512, so a 301x200 dialog starts at -640 - 150 = -790 and 512 - 100 = 412,
    // with half of 301 cut to 150.
    const QRect leftMonitor(-1280, 0, 1280, 1024);
    // Edge case: the owner's centre (1850, 1030) would put the dialog at (1550, 830), so it is
    // pulled back until its edges meet 1920 and 1080, giving (1320, 680). An empty owner QRect in
    // owner-centre mode falls back to the monitor centre.
    const Case cases[] = {
        {"monitor centre",
         TDialogPositionMode::dpmMonitorCenter,
         QRect(100, 100, 400, 300),
         fullHd,
         QSize(600, 400),
         {},
         QPoint(660, 340)},
        {"odd sizes cut toward zero",
         TDialogPositionMode::dpmMonitorCenter,
         QRect(),
         QRect(0, 0, 1921, 1081),
         QSize(601, 401),
         {},
         QPoint(960 - 300, 540 - 200)},
        {"monitor left of the primary",
         TDialogPositionMode::dpmMonitorCenter,
         QRect(-900, 10, 300, 300),
         leftMonitor,
         QSize(301, 200),
         {},
         QPoint(-640 - 150, 412)},
        {"owner centre",
         TDialogPositionMode::dpmFormCenter,
         QRect(200, 100, 801, 601),
         fullHd,
         QSize(400, 300),
         {},
         QPoint(200 + 400 - 200, 100 + 300 - 150)},
        {"owner centre without owner is the monitor's",
         TDialogPositionMode::dpmFormCenter,
         QRect(),
         fullHd,
         QSize(600, 400),
         {},
         QPoint(660, 340)},
        {"owner at the edge keeps the dialog on the monitor",
         TDialogPositionMode::dpmFormCenter,
         QRect(1800, 1000, 100, 60),
         fullHd,
         QSize(600, 400),
         {},
         QPoint(1320, 680)},
        {"dialog larger than the monitor starts at its corner",
         TDialogPositionMode::dpmMonitorCenter,
         QRect(),
         QRect(0, 0, 800, 600),
         QSize(1000, 700),
         {},
         QPoint(0, 0)},
        {"fixed corner as given", TDialogPositionMode::dpmFixed, QRect(200, 100, 800, 600), fullHd,
         QSize(600, 400), QPoint(17, -5), QPoint(17, -5)},
    };
    // The case name is streamed into a failure message, so a failure names its case.
    for (const Case& c : cases)
        EXPECT_EQ(settings::dialogTopLeft(c.mode, c.owner, c.monitor, c.dialog, c.fixed),
                  c.expected)
            << c.name;
}

} // namespace
