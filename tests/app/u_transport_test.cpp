// The transport in the window: three generated titles play in list order on the
// "No sound" device, wrap to the first with "wiederholen", and the bar and time move.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playlist/PlaylistModel.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QApplication* app() {
    return testsupport::guiApp();
}

} // namespace

TEST(Transport, PlaysInListOrderAndWrapsWithRepeat) {
    app();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, "outputdevice",
              0); // "No sound": real time without a sound server
    SaveEinstellungen();
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << home.path() + QStringLiteral("song %1.mp3").arg(i + 1);
        ASSERT_TRUE(testsupport::makeTone(files.last(), i == 0 ? 1.6 : 0.5, 300 + 200 * i));
    }
    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    for (int i = 0; i < 3; ++i)
        f.playlist()->append(rowForPath(files[i], QString::number(i + 1)));
    if (!f.findChild<QAction*>("nachListe1")->isChecked())
        if (!f.findChild<QAction*>("wiederholen1")->isChecked())
            f.findChild<QAction*>("wiederholen1")->trigger();

    QList<int> order;
    QObject::connect(f.player(), &PlayControl::titleStarted,
                     [&](int row, const QString&, int) { order << row; });
    auto* bar = f.findChild<QSlider*>("SBar_SongPos");
    int maxBar = 0;
    QString maxTime;
    QObject::connect(f.player(), &PlayControl::positionChanged, [&](int s, const QString& text) {
        if (s > maxBar) {
            maxBar = s;
            maxTime = text;
        }
    });
    f.playlist()->setSelected(0);
    ASSERT_TRUE(f.player()->f_PlayTitel());
    ASSERT_TRUE(testsupport::runUntil([&] { return order.size() >= 4; }, 10000)) << order.size();
    EXPECT_EQ(order.mid(0, 4), (QList<int>{0, 1, 2, 0}));
    EXPECT_GE(maxBar, 1);                        // the first title is 1.6 s long
    EXPECT_EQ(maxTime, QStringLiteral("00:01")); // and the time in panel 0 ran with it
    EXPECT_GE(bar->maximum(), 0);
    EXPECT_EQ(f.findChild<QLabel*>("TrackLabel")->text(), QStringLiteral("1"));
    f.player()->stop();
}

TEST(Transport, RemembersAndResumesThePosition) {
    app();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, "outputdevice", 0);
    SaveEinstellungen();
    const QString file = home.path() + QStringLiteral("it's long.mp3");
    ASSERT_TRUE(testsupport::makeTone(file, 6.0));
    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    f.playlist()->append(rowForPath(file, QStringLiteral("1")));
    f.playlist()->setSelected(0);
    ASSERT_TRUE(f.player()->f_PlayTitel());
    // The status bar names the bit rate and the type of the playing title.
    EXPECT_TRUE(f.statusPanel(2)->text().endsWith(QStringLiteral(" kbit/s")))
        << f.statusPanel(2)->text().toStdString();
    EXPECT_TRUE(f.statusPanel(3)->text().contains(QStringLiteral("*.MP3")));
    // Right after opening, a seek may wait for the title's packet marks off the window's
    // thread and land a moment later.
    f.player()->seekTo(3);
    EXPECT_TRUE(testsupport::runUntil([&] { return f.player()->positionSeconds() >= 3; }, 3000));
    f.findChild<QToolButton*>("btn_Position_merken")->click();
    f.player()->stop();
    f.findChild<QToolButton*>("btn_fromPosition")->click();
    ASSERT_TRUE(f.player()->isPlaying());
    EXPECT_TRUE(testsupport::runUntil([&] { return f.player()->positionSeconds() >= 3; }, 3000));
    EXPECT_NEAR(f.player()->positionSeconds(), 3, 1);
    f.player()->stop();
}
