// The conversion batch in windows: the progress box while ffmpeg runs, the questions as
// message boxes (answered here by a timer), the busy cursor, and nothing left open after.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/FileConverter.h"
#include "conversion/u_conversion.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fixture for the conversion batch with its windows: one QApplication for the whole suite, and per
// test a scratch home that holds the output folder.
class ConversionWindowTest : public ::testing::Test {
protected:
    // The application lives in static storage and is created once, before the first test of the
    // suite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "u_conversion_test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing it down after the static objects of Qt crashes at exit.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    // Points the path globals at the ffmpeg in the build folder and at a "converted" folder in the
    // scratch home; Language = 2 selects the texts the expectations below compare with.
    void SetUp() override {
        AppPath = testsupport::buildDir() + "/";
        ffmpegpath = AppPath + "ffmpeg/";
        prgffmpeg = ffmpegpath + "ffmpeg";
        ConvertDirectory = home_.path() + "converted";
        QDir().mkpath(ConvertDirectory);
        Language = 2;
    }
    testsupport::ScratchHome home_;
};

TEST_F(ConversionWindowTest, ProgressBoxQuestionsAndMessages) {
    ASSERT_TRUE(testsupport::makeTone(home_.path() + "gut.wav", 5.0));
    // 1000 bytes of 'x' under a WAV name, which ffmpeg cannot convert, so the batch reports it in
    // a message box.
    QFile junk(home_.path() + "kaputt.wav");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(1000, 'x'));
    junk.close();

    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    FileConverter conv;
    bool controlsDisabled = false;
    // Records the last running state; once the batch has ended it must be false, so the controls
    // are enabled again.
    conv.ui.runningChanged = [&](bool running) { controlsDisabled = running; };
    QStringList switched;
    // The callback records any file the window would switch to; answering No to the question
    // leaves the list empty.
    attachConversionWindows(conv, &owner, [&](const QString& f) { switched << f; });

    QStringList boxTexts;
    QStringList progressTexts;
    bool busyCursorSeen = false;
    // Every 5 ms, while f_convert keeps the event loop turning, the timer collects the visible
    // progress labels, notes any busy cursor and answers the modal message box that is open.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmConvertProgress" && w->isVisible())
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!progressTexts.contains(l->text()))
                        progressTexts << l->text();
        busyCursorSeen = busyCursorSeen || QApplication::overrideCursor();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxTexts << box->text();
            // A box that offers No is the question about the converted file and gets No; any other
            // box is a message and gets Ok.
            box->done(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
        }
    });
    answer.start();
    ConvertRowList rows;
    // The broken file comes first, so the error box is shown before the question about gut.ogg,
    // which makes exactly two boxes in that order.
    rows.addPath(home_.path() + "kaputt.wav");
    rows.addPath(home_.path() + "gut.wav");
    ASSERT_TRUE(conv.f_convert(".ogg", rows));
    answer.stop();

    EXPECT_TRUE(progressTexts.contains("Position 2")) << progressTexts.join("|").toStdString();
    EXPECT_TRUE(progressTexts.contains("to " + ConvertDirectory + "/.ogg"));
    EXPECT_TRUE(progressTexts.contains(tx(Tx::Converting)));
    ASSERT_EQ(boxTexts.size(), 2) << boxTexts.join("|").toStdString();
    EXPECT_EQ(boxTexts[0], "ffmpeg could not convert " + home_.path() + "kaputt.wav");
    EXPECT_TRUE(boxTexts[1].startsWith("The filename is: \n\ngut.ogg\n"));
    EXPECT_TRUE(switched.isEmpty()); // answered No
    EXPECT_TRUE(busyCursorSeen);
    // After the batch the override cursor is gone and no progress window is left among the
    // top-level widgets.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(controlsDisabled);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "frmConvertProgress");
    EXPECT_TRUE(QFile::exists(ConvertDirectory + "/gut.ogg"));
}

// A tag transfer that fails after a good conversion says so in a message box before the
// question about the converted file.
TEST_F(ConversionWindowTest, FailedTagTransferIsShown) {
    // Ogg Vorbis under a FLAC name: ffmpeg converts it, the FLAC tag reader cannot read it.
    ASSERT_TRUE(testsupport::makeTone(home_.path() + "vorbis.flac", 0.5, 440, 44100, 2,
                                      {"-c:a", "libvorbis", "-f", "ogg"}));
    FileConverter conv;
    // No owner window is given here, so the boxes have no parent.
    attachConversionWindows(conv, nullptr, [](const QString&) {});
    QStringList boxTexts;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxTexts << box->text();
            box->done(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
        }
    });
    answer.start();
    ConvertRowList rows;
    rows.addPath(home_.path() + "vorbis.flac");
    ASSERT_TRUE(conv.f_convert(".mp3", rows));
    answer.stop();
    // Two boxes: first the failed tag transfer, then the question about the converted file, which
    // was still written.
    ASSERT_EQ(boxTexts.size(), 2) << boxTexts.join("|").toStdString();
    EXPECT_TRUE(boxTexts[0].startsWith("The tags could not be carried over into " +
                                       ConvertDirectory + "/vorbis.mp3: "))
        << boxTexts[0].toStdString();
    EXPECT_TRUE(boxTexts[1].startsWith("The filename is: \n\nvorbis.mp3\n"));
}

} // namespace
