// Normalisation from the main window's menu: it runs with the window live, answers through a
// message box, and leaves the rows as the command says.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistModel.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void showAndStart(TForm1& f) {
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    if (started.isEmpty()) {
        ASSERT_TRUE(started.wait(5000));
    }
}

using Answerer = testsupport::MessageAnswerer;

class MainWindowBatches : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(home_.ok());
        setupDirectories(home_.path());
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 0);
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kParallelJobs, 2);
    }
    // The window with the files as ticked rows, ffmpeg from the build.
    void open(TForm1& f, const QStringList& files) {
        showAndStart(f);
        prgffmpeg = testsupport::buildDir() + "/ffmpeg/ffmpeg";
        for (const QString& file : files)
            f.WndParams(file);
        for (int i = 0; i < f.playlist()->count(); ++i)
            f.playlist()->setChecked(i, true);
    }
    testsupport::ScratchHome home_;
};

TEST_F(MainWindowBatches, NormalizeRunsWithTheWindowLive) {
    const QString a = home_.path() + "a.mp3";
    const QString b = home_.path() + "b.flac";
    const QString wav = home_.path() + "c.wav";
    for (const QString& file : {a, b, wav})
        ASSERT_TRUE(testsupport::makeTone(file, 4));
    TForm1 f(home_.path());
    open(f, {a, wav, b});
    ClearedSoundDir = home_.path() + "norm/";
    Answerer answers;
    const int ticksBefore = answers.ticks;
    f.findChild<QAction*>("normalize_audiofile")->trigger();

    EXPECT_TRUE(QFile::exists(ClearedSoundDir + "a.mp3"));
    EXPECT_TRUE(QFile::exists(ClearedSoundDir + "b.flac"));
    EXPECT_FALSE(f.playlist()->row(0).checked);
    EXPECT_TRUE(f.playlist()->row(1).checked) << "a WAV row is neither processed nor unticked";
    EXPECT_FALSE(f.playlist()->row(2).checked);
    ASSERT_FALSE(answers.texts.isEmpty());
    EXPECT_TRUE(answers.texts.last().contains(ClearedSoundDir + "log.txt"))
        << answers.texts.last().toStdString();
    // The timer kept firing while ffmpeg worked: the window was live.
    EXPECT_GT(answers.ticks - ticksBefore, 5);
}

} // namespace
