// The settings dialog from the main window: "Einstellungen" opens it on the general tab, the
// recording-options button on the recording tab, and that button does nothing while a
// conversion runs. What the dialog switched is what the window then uses.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "settings/u_about.h"
#include "settings/u_einstellungen.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace SettingsKeys;

TEST(MainSettings, EntriesOpenTheirWindowsAndTheButtonRespectsAConversion) {
    testsupport::guiApp();
    testsupport::ScratchHome home;
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    setupDirectories(home.path());
    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));

    // Watches for the next modal window while trigger runs; its class name and tab.
    auto opened = [](const std::function<void()>& trigger,
                     const std::function<void(QWidget*)>& act = {}) {
        QString cls;
        int page = -1;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            timer.stop();
            cls = QString::fromLatin1(w->metaObject()->className());
            if (auto* d = qobject_cast<TfrmEinstellungen*>(w))
                page = d->tabs()->currentIndex();
            if (act)
                act(w);
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        timer.start();
        trigger();
        timer.stop();
        return std::make_pair(cls, page);
    };
    auto entry = [&f](const char* name) { return f.findChild<QAction*>(QString::fromUtf8(name)); };
    auto r = opened([&] { entry("Einstellungen1")->trigger(); });
    EXPECT_EQ(r.first, QStringLiteral("TfrmEinstellungen"));
    EXPECT_EQ(r.second, 0);
    auto* button = f.findChild<QToolButton*>(QStringLiteral("btn_AufnahmeOptionen"));
    ASSERT_TRUE(button);
    r = opened([&] { button->click(); });
    EXPECT_EQ(r.first, QStringLiteral("TfrmEinstellungen"));
    EXPECT_EQ(r.second, 1);
    f.player()->converting = true;
    r = opened([&] { button->click(); });
    EXPECT_TRUE(r.first.isEmpty()) << r.first.toStdString();
    f.player()->converting = false;
    EXPECT_EQ(opened([&] { entry("berVaskelo1")->trigger(); }).first, QStringLiteral("TFrmAbout"));
    EXPECT_EQ(opened([&] { entry("Copyrights1")->trigger(); }).first,
              QStringLiteral("TfrmCopyrights"));

    // A switch changed in the dialog is what the window uses afterwards.
    ASSERT_TRUE(setIniInt(kSettings, kPlayAfterFileSelect, 0));
    opened([&] { entry("Einstellungen1")->trigger(); },
           [](QWidget* w) {
               w->findChild<QCheckBox*>(QStringLiteral("chk_playafterfileselect"))->click();
           });
    EXPECT_EQ(iniInt(kSettings, kPlayAfterFileSelect, 0), 1);
    qunsetenv("PULSE_SERVER");
}

} // namespace
