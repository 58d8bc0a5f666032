// The tag panel in the main window: it shows the selected row after every way the list can
// change, is cleared with the list, and an edit goes into the file it was made for, also
// when the track advance moves on meanwhile.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"
#include "tags/tagpanel_fixtures.h"
#include "tags/u_TagPanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QApplication* app() {
    return testsupport::guiApp();
}

class MainWindowTagPanel : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        if (!tpfix::haveMutagen())
            GTEST_SKIP() << "python3-mutagen is not installed";
        ASSERT_TRUE(home_.ok());
        setupDirectories(home_.path());
        // "No sound": real time without a sound server.
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, 0);
        SaveEinstellungen(); // the first showing restores the backup copy
        a_ = song("a.mp3", "A title", 0.6);
        b_ = song("b.mp3", "B title", 4.0);
    }

    QString song(const QString& name, const QString& title, double seconds) {
        const QString p = home_.path() + name;
        EXPECT_TRUE(tpfix::makeAudio(p, seconds));
        EXPECT_TRUE(tpfix::mutagenWrite(
            p, QJsonObject{{"tags", QJsonObject{{"TIT2", title}, {"TPE1", "Artist"}}}}));
        return p;
    }

    // Shows the window, waits for the deferred start and catches the panel's messages.
    void start(TForm1& f) {
        f.tagPanel()->showMessage = [this](const QString& t) { messages_ << t; };
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        if (started.isEmpty()) {
            ASSERT_TRUE(started.wait(5000));
        }
    }

    static void addRows(TForm1& f, const QStringList& files) {
        for (const QString& file : files)
            f.playlist()->append(rowForPath(file, QString::number(f.playlist()->count() + 1)));
    }

    static QString shownTitle(TForm1& f) { return f.findChild<QLineEdit*>("edTagTitel")->text(); }

    testsupport::ScratchHome home_;
    QString a_, b_;
    QStringList messages_;
};

} // namespace

TEST_F(MainWindowTagPanel, AnEditSurvivesTheTrackAdvanceAndGoesIntoItsOwnFile) {
    TForm1 f(home_.path());
    start(f);
    addRows(f, {a_, b_});
    f.playlist()->setSelected(0);
    ASSERT_EQ(shownTitle(f), "A title");
    f.findChild<QLineEdit*>("edTagTitel")->setText("Edited A");

    QList<int> order;
    QObject::connect(f.player(), &PlayControl::titleStarted,
                     [&](int row, const QString&, int) { order << row; });
    ASSERT_TRUE(f.player()->f_PlayTitel());
    ASSERT_TRUE(testsupport::runUntil([&] { return order.size() >= 2; }, 8000)) << order.size();
    ASSERT_EQ(f.playlist()->selected(), 1);
    // The next title plays and is selected; the edit of the first one is still there.
    EXPECT_EQ(shownTitle(f), "Edited A");
    EXPECT_EQ(f.tagPanel()->currentFile(), a_);

    const QByteArray bBefore = testsupport::fileSha256(b_);
    f.findChild<QPushButton*>("btn_save")->click();
    f.player()->stop();
    EXPECT_EQ(tpfix::tagText(tpfix::mutagenRead(a_), "tit2"), "Edited A");
    EXPECT_EQ(testsupport::fileSha256(b_), bBefore);
    // Saved: the panel goes back to the selected row.
    EXPECT_EQ(f.tagPanel()->currentFile(), b_);
    EXPECT_EQ(shownTitle(f), "B title");
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

TEST_F(MainWindowTagPanel, EmptyingTheListClearsThePanelCoversAndTrackNumber) {
    TForm1 f(home_.path());
    start(f);
    addRows(f, {a_, b_});
    f.playlist()->setSelected(1);
    ASSERT_TRUE(f.player()->f_PlayTitel());
    ASSERT_EQ(shownTitle(f), "B title");
    ASSERT_FALSE(f.findChild<QLabel*>("Img_BigCover")->pixmap().isNull()); // the placeholder
    ASSERT_EQ(f.findChild<QLabel*>("TrackLabel")->text(), "2");

    f.findChild<QAction*>("Listeleeren2")->trigger();
    EXPECT_EQ(f.playlist()->count(), 0);
    EXPECT_TRUE(shownTitle(f).isEmpty());
    EXPECT_TRUE(f.findChild<QLineEdit*>("edLaenge")->text().isEmpty());
    EXPECT_TRUE(f.findChild<QLabel*>("Img_BigCover")->pixmap().isNull());
    EXPECT_TRUE(f.findChild<QLabel*>("Img_small")->pixmap().isNull());
    EXPECT_FALSE(f.findChild<QWidget*>("pnl_Info")->isEnabled());
    EXPECT_TRUE(f.tagPanel()->currentFile().isEmpty());
    EXPECT_EQ(f.findChild<QLabel*>("TrackLabel")->text(), "0");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_anzahl")->text(), "/ 0");
}

TEST_F(MainWindowTagPanel, ALoadedPlaylistShowsItsSelectedRow) {
    TForm1 f(home_.path());
    start(f);
    const QString list = home_.path() + "ba.vsk";
    addRows(f, {b_, a_});
    ASSERT_TRUE(f.playlistStore()->saveAs(list));
    f.playlist()->clear();
    addRows(f, {a_});
    f.playlist()->setSelected(0);
    ASSERT_EQ(f.tagPanel()->currentFile(), a_);
    // Row 0 is selected before and after: the file under it changes all the same.
    ASSERT_TRUE(f.playlistStore()->loadCommand(list));
    ASSERT_EQ(f.playlist()->selected(), 0);
    EXPECT_EQ(f.tagPanel()->currentFile(), b_);
    EXPECT_EQ(shownTitle(f), "B title");
}

TEST_F(MainWindowTagPanel, AfterARestartThePanelShowsTheRestoredRow) {
    const QString list = home_.path() + "ab.vsk";
    {
        TForm1 f(home_.path());
        start(f);
        addRows(f, {a_, b_});
        ASSERT_TRUE(f.playlistStore()->saveAs(list));
        f.ac_beenden();
    }
    setIniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, list);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, 1);
    SaveEinstellungen();
    TForm1 again(home_.path());
    start(again);
    ASSERT_EQ(again.playlist()->count(), 2);
    ASSERT_EQ(again.playlist()->selected(), 1);
    EXPECT_EQ(again.tagPanel()->currentFile(), b_);
    EXPECT_EQ(shownTitle(again), "B title");
}
