// The main window's sound shaping while a title plays on the "No sound" device: the stored
// equalizer and tempo reach each new title, the Equalizer label switches the effect off at
// once, the spectrum panel draws frames, the gauges read 0 while paused, and the equalizer
// window's sliders stand top = +10 dB.
#include "app/u_main.h"
#include "audio/ioroutines.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "sound/u_Equalizer.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

void click(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

TEST(MainSound, EqualizerTempoSpectrumAndGaugesFollowPlayback) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, 0);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1);
    setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer,
                 QStringLiteral("10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1"));
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, 25);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kShowSpectrum, 1);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kLevelGauges, 1);
    SaveEinstellungen();
    const QString file = home.path() + QStringLiteral("tone.mp3");
    ASSERT_TRUE(testsupport::makeTone(file, 4.0, 1000));

    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    f.playlist()->append(rowForPath(file, QStringLiteral("1")));
    f.playlist()->setSelected(0);
    ASSERT_TRUE(f.player()->f_PlayTitel());
    const HSTREAM ch = currentChannel();
    EXPECT_EQ(eq_Channel, ch);
    ASSERT_NE(fxEQ, 0u);
    BASS_BFX_PEAKEQ band{0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(BASS_FXGetParameters(fxEQ, &band));
    EXPECT_EQ(band.fGain, 6.0f);
    float t = 0;
    BASS_ChannelGetAttribute(ch, BASS_ATTRIB_TEMPO, &t);
    EXPECT_EQ(t, 25.0f);

    // Frames reach the panel: black bars on white once the tone has played a little.
    auto* box = f.findChild<QWidget*>(QStringLiteral("PB_Spectrum"));
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            const QImage shot = box->grab().toImage();
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, shot.height() - 1) == Qt::black)
                    return true;
            return false;
        },
        3000));
    auto* left = f.findChild<QProgressBar*>(QStringLiteral("L_Kanal"));
    ASSERT_TRUE(testsupport::runUntil([&] { return left->value() > 1000; }, 3000));

    // The label switches the equalizer off at once, and on again.
    auto* label = f.findChild<QLabel*>(QStringLiteral("lbl_callEqualizer"));
    click(label);
    EXPECT_EQ(fxEQ, 0u);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 1), 0);
    EXPECT_TRUE(label->styleSheet().isEmpty());
    click(label);
    EXPECT_NE(fxEQ, 0u);
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("#008000")));

    // Paused: the gauges drop to 0 on the next tick.
    f.player()->pause();
    ASSERT_TRUE(testsupport::runUntil([&] { return left->value() == 0; }, 1000));

    // The equalizer window: the top of a slider is +10 dB, and the spin field follows.
    f.findChild<QAction*>(QStringLiteral("Equalizer1"))->trigger();
    auto* w = f.findChild<TfrmEqualizer*>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->slider(0)->value(), 4) << "band 0 of Bass is +6 dB";
    EXPECT_EQ(w->spinField(0)->value(), 6);
    w->slider(0)->setValue(0);
    EXPECT_EQ(w->spinField(0)->value(), 10);
    ASSERT_TRUE(BASS_FXGetParameters(fxEQ, &band));
    EXPECT_EQ(band.fGain, 10.0f);
    w->spinField(10)->setValue(-3);
    EXPECT_EQ(w->slider(10)->value(), 13);
    click(w->findChild<QLabel*>(QStringLiteral("lbl_save")));
    EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer, QString()),
              QStringLiteral("14,0F,0D,0C,0B,09,09,0A,0A,0B,07,1"));
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lbl_saved"))->isVisible());
    w->close();
    f.player()->stop();
}

} // namespace
