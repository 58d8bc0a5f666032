/*
 * Tests of the main window TForm1, each run in its own scratch home directory: German captions and
 * the switch to English, the German fallback for an unknown language, the menu entries and default
 * checks, the window rectangle kept across a restart, files handed over or dropped into the
 * playlist, closing to the tray, the width of the number column, and the lower panel at the
 * smallest width. Each test first makes sure the application object exists, then builds a fresh
 * TForm1 on the home path. Checks that need the deferred start go through showAndStart. Settings a
 * test depends on are written to the ini file before the window is built.
 */
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Version.h"
#include "playlist/PlaylistModel.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

QApplication* app() {
    return testsupport::guiApp();
}

// Shows the window and waits for the deferred start of the first paint.
void showAndStart(TForm1& f) {
    // The spy is connected before show() so that a firstPaintDone emitted during show() is still
    // recorded; wait() only catches a later emission, so without the isEmpty check it would run
    // into the 5000 ms timeout.
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    if (started.isEmpty()) {
        ASSERT_TRUE(started.wait(5000));
    }
}

// Reads the caption from the playlist model's horizontal header, so the expectations check the
// model's text rather than what a view paints.
QString header(TForm1& f, int column) {
    return f.playlist()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// An unknown object name yields "<missing>", so the expectation fails with a readable value
// instead of dereferencing a null action.
QString actionText(TForm1& f, const char* name) {
    QAction* a = f.findChild<QAction*>(QString::fromUtf8(name));
    return a ? a->text() : QStringLiteral("<missing>");
}

} // namespace

TEST(MainWindow, GermanCaptionsAndSwitchToEnglish) {
    app();
    testsupport::ScratchHome home;
    TForm1 f(home.path());
    showAndStart(f);
    EXPECT_EQ(actionText(f, "Wiedergabe1"), QStringLiteral("&Datei"));
    EXPECT_EQ(actionText(f, "Beenden1"), QStringLiteral("Beenden"));
    EXPECT_EQ(header(f, 1), QStringLiteral("Titel"));
    EXPECT_EQ(f.findChild<QLabel*>("Label9")->text(), QString::fromUtf8("Länge"));
    // Only the nine trailing spaces of this entry are checked, not its words.
    EXPECT_TRUE(actionText(f, "wavmp3konvertieren1").endsWith(QString(9, QLatin1Char(' '))));
    EXPECT_EQ(f.statusPanel(4)->text(), QStringLiteral("keine Playliste vorhanden"));
    // The same version text as the about box and vaskelo-tool --version.
    EXPECT_TRUE(f.windowTitle().endsWith(" " + programVersion())) << f.windowTitle().toStdString();

    // Language 2 is English: the captions, the header texts, the stored "language" value and the
    // exclusive check between English1 and German1 all follow the switch.
    f.changeLanguage(2);
    EXPECT_EQ(actionText(f, "Wiedergabe1"), QStringLiteral("&File"));
    EXPECT_EQ(actionText(f, "Beenden1"), QStringLiteral("exit"));
    EXPECT_EQ(header(f, 0), QStringLiteral("No."));
    EXPECT_EQ(header(f, 2), QStringLiteral("Directory"));
    EXPECT_EQ(f.findChild<QLabel*>("Label9")->text(), QStringLiteral("Duration"));
    EXPECT_EQ(actionText(f, "Standardgroesse"), QStringLiteral("Standard (size and position)   "));
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, "language", 0), 2);
    EXPECT_TRUE(f.findChild<QAction*>("English1")->isChecked());
    EXPECT_FALSE(f.findChild<QAction*>("German1")->isChecked());

    // The screenshot is written only when the variable names a target file.
    if (!qEnvironmentVariableIsEmpty("VASKELO_SCREENSHOT"))
        f.grab().save(qEnvironmentVariable("VASKELO_SCREENSHOT"));
}

TEST(MainWindow, UnknownLanguageShowsGerman) {
    app();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    // 7 matches neither language used here (1 German, 2 English); the window must fall back to
    // German and check German1.
    setIniInt(SettingsKeys::kSettings, "language", 7);
    SaveEinstellungen(); // the first showing restores the backup copy
    TForm1 f(home.path());
    showAndStart(f);
    EXPECT_EQ(actionText(f, "Wiedergabe1"), QStringLiteral("&Datei"));
    EXPECT_TRUE(f.findChild<QAction*>("German1")->isChecked());
}

TEST(MainWindow, EveryMenuEntryIsInPlace) {
    app();
    testsupport::ScratchHome home;
    TForm1 f(home.path());
    // The window is never shown here; findChild looks actions up by object name, which must match
    // exactly, umlaut included, hence the UTF-8 conversion below.
    const char* entries[] = {"Audiodateiladen1",
                             "Playlisteladen2",
                             "Einstellungen1",
                             "Effekte1",
                             "Skinauswhlen1",
                             "German1",
                             "English1",
                             "SchneidModul1",
                             "AudioCD_konvertieren",
                             "wavmp3konvertieren1",
                             "mergeMp3",
                             "Standardgroesse",
                             "Aussteuerungzeigen",
                             "nachListe1",
                             "Zufaellig1",
                             "nuraktuelleZeile1",
                             "wiederholen1",
                             "SoundReset1",
                             "Copyrights1",
                             "Hilfe3",
                             "berVaskelo1",
                             "ffmpegversion1",
                             "nachUpdatessuchen1",
                             "normalize_audiofile",
                             "Titeländern",
                             "kopieren1",
                             "TraySymbol1",
                             "Bildhinzufuegen",
                             "show1",
                             "Beenden2"};
    for (const char* e : entries)
        EXPECT_NE(f.findChild<QAction*>(QString::fromUtf8(e)), nullptr) << e;
    // Default playback options: down the list, and wrap around.
    EXPECT_TRUE(f.findChild<QAction*>("nachListe1")->isChecked());
    EXPECT_TRUE(f.findChild<QAction*>("wiederholen1")->isChecked());
    EXPECT_FALSE(f.findChild<QAction*>("Zufaellig1")->isChecked());
    EXPECT_FALSE(f.findChild<QAction*>("inAktuellePlaylisteEinfgen")->isVisible());
    // The genre list: an empty entry for the shown title, then the genres of the data file.
    auto* genres = f.findChild<QComboBox*>("cbGenre");
    // More than 100 entries: the empty one at index 0 plus the genres, with Blues first.
    ASSERT_GT(genres->count(), 100);
    EXPECT_EQ(genres->itemText(0), QString());
    EXPECT_EQ(genres->itemText(1), QStringLiteral("Blues"));
}

TEST(MainWindow, ClosingAndStartingAgainRestoresTheRectangle) {
    app();
    testsupport::ScratchHome home;
    {
        // The inner block destroys the first window before the second is built on the same home
        // directory, so the second one reads what ac_beenden stored.
        TForm1 f(home.path());
        showAndStart(f);
        f.setGeometry(QRect(40, 30, 1000, 700));
        f.ac_beenden();
    }
    // Stored as left, top, width, height: the geometry set above, 40,30,1000,700.
    EXPECT_EQ(iniString(SettingsKeys::kSettings, "formsize", ""), QStringLiteral("40,30,1000,700"));
    TForm1 again(home.path());
    showAndStart(again);
    // Only the size is compared after the restart.
    EXPECT_EQ(again.geometry().size(), QSize(1000, 700));
}

TEST(MainWindow, HandedOverFileIsAddedOnceAndSelected) {
    app();
    testsupport::ScratchHome home;
    TForm1 f(home.path());
    showAndStart(f);
    const QString song = home.path() + "Some Song.mp3";
    ASSERT_TRUE(testsupport::writeFile(song, "not played here"));
    // The second hand-over of the same path must not add a second row; the file holds plain text,
    // so the check does not depend on decoding audio.
    f.WndParams(song);
    f.WndParams(song);
    ASSERT_EQ(f.playlist()->count(), 1);
    EXPECT_EQ(f.playlist()->row(0).name, QStringLiteral("Some Song.mp3"));
    EXPECT_EQ(f.playlist()->selected(), 0);
    f.WndParams(home.path() + "notes.txt"); // not playable: nothing is added
    EXPECT_EQ(f.playlist()->count(), 1);
}

TEST(MainWindow, CloseGoesToTheTrayWithARowSelectedAndExitAlwaysEnds) {
    app();
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    // With closetray set, closing hides the window instead of ending the program, as long as a row
    // is selected.
    setIniInt(SettingsKeys::kSettings, "closetray", 1);
    SaveEinstellungen();
    TForm1 f(home.path());
    showAndStart(f);
    f.playlist()->append(rowForPath(home.path() + "a.mp3", "1"));
    f.playlist()->append(rowForPath(home.path() + "b.mp3", "2"));
    f.playlist()->setSelected(1);
    // close() returns false because the close event is refused.
    EXPECT_FALSE(f.close()); // refused: the window goes to the tray
    // Without a tray (as offscreen) it is minimised, so it can still be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        EXPECT_TRUE(f.isHidden());
    else
        EXPECT_TRUE(f.isVisible() && f.isMinimized());
    // The selected row, 1, is written as itemindex when the window goes to the tray.
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, "itemindex", -1), 1);
    f.TrayIcon1Click();
    EXPECT_TRUE(f.isVisible());
    // ac_beenden ends the program even with closetray set, so the window ends up hidden rather
    // than in the tray.
    f.ac_beenden();
    EXPECT_TRUE(f.isHidden());
}

TEST(MainWindow, HandOverAddsTheFileAndKeepsTheRunningState) {
    app();
    testsupport::ScratchHome home;
    const QString a = home.path() + QStringLiteral("a.wav");
    const QString b = home.path() + QStringLiteral("b.wav");
    ASSERT_TRUE(testsupport::makeTone(a, 1));
    ASSERT_TRUE(testsupport::makeTone(b, 1));
    setupDirectories(home.path());
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 0);
    TForm1 f(home.path());
    showAndStart(f);
    // Unsaved rows and a volume the user set must survive a file handed over from outside.
    f.openParameterFile(a);
    auto* volume = f.findChild<QSlider*>(QStringLiteral("slVolumeOut"));
    ASSERT_NE(volume, nullptr);
    volume->setValue(37);
    f.WndParams(b);
    ASSERT_EQ(f.playlist()->count(), 2);
    EXPECT_EQ(f.playlist()->row(0).name, QStringLiteral("a.wav"));
    EXPECT_EQ(f.playlist()->row(1).name, QStringLiteral("b.wav"));
    EXPECT_EQ(f.playlist()->selected(), 1);
    EXPECT_EQ(volume->value(), 37);

    // The same file again selects its row instead of adding it twice; a missing one is not added.
    f.WndParams(a);
    EXPECT_EQ(f.playlist()->count(), 2);
    EXPECT_EQ(f.playlist()->selected(), 0);
    // gone.wav was never written, so the row count stays at 2.
    f.WndParams(home.path() + QStringLiteral("gone.wav"));
    EXPECT_EQ(f.playlist()->count(), 2);
}

namespace {

// Delivers a drop of the given data on a widget as the window system would after the drag.
bool dropOn(QWidget* target, QMimeData* data) {
    // The drop point is the centre of the target. The enter event is sent first, as in a real
    // drag, and the return value reports only whether the drop itself was accepted.
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The caller owns the returned object; the tests below hold it in a unique_ptr.
QMimeData* filesMime(const QStringList& paths) {
    auto* m = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    m->setUrls(urls);
    return m;
}

} // namespace

TEST(MainWindow, FilesDroppedOnATagFieldOrTheWindowJoinTheList) {
    app();
    testsupport::ScratchHome home;
    const QString album = home.path() + QStringLiteral("album/");
    ASSERT_TRUE(QDir().mkpath(album));
    for (const char* name : {"album/1 one.mp3", "album/2 two.mp3", "single.ogg"})
        ASSERT_TRUE(testsupport::writeFile(home.path() + QString::fromUtf8(name), "x"));
    TForm1 f(home.path());
    showAndStart(f);
    auto* title = f.findChild<QLineEdit*>(QStringLiteral("edTagTitel"));
    ASSERT_NE(title, nullptr);

    // A folder dropped on a tag field adds the two files inside it (not the folder itself) and
    // leaves the field's text empty.
    std::unique_ptr<QMimeData> folder(filesMime({album}));
    EXPECT_TRUE(dropOn(title, folder.get()));
    EXPECT_EQ(f.playlist()->count(), 2);
    EXPECT_EQ(title->text(), QString()); // no address pasted as text

    std::unique_ptr<QMimeData> single(filesMime({home.path() + QStringLiteral("single.ogg")}));
    EXPECT_TRUE(dropOn(&f, single.get()));
    ASSERT_EQ(f.playlist()->count(), 3);
    EXPECT_EQ(f.playlist()->row(2).name, QStringLiteral("single.ogg"));

    // Plain text still drops into a field as text and adds nothing.
    auto* search = f.findChild<QLineEdit*>(QStringLiteral("edTitelsuche"));
    ASSERT_NE(search, nullptr);
    // Text-only data carries no URLs, so it must drop into the field as ordinary text.
    QMimeData text;
    text.setText(QStringLiteral("Some Title"));
    dropOn(search, &text);
    EXPECT_EQ(search->text(), QStringLiteral("Some Title"));
    EXPECT_EQ(f.playlist()->count(), 3);
}

TEST(MainWindow, NumberColumnFitsItsWidestNumber) {
    app();
    testsupport::ScratchHome home;
    TForm1 f(home.path());
    showAndStart(f);
    // 1200 rows make the widest number four digits long.
    for (int i = 1; i <= 1200; ++i)
        f.playlist()->append(
            rowForPath(home.path() + QStringLiteral("t%1.mp3").arg(i), QString::number(i)));
    auto* view = f.findChild<QTableView*>(QStringLiteral("ListView"));
    ASSERT_NE(view, nullptr);
    // Room for the tick box, the four digits of "1200" and the cell's margins.
    const int box = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    const int digits = view->fontMetrics().horizontalAdvance(QStringLiteral("1200"));
    // The column must hold the check indicator, the advance of "1200" in the view's font, and at
    // least 8 pixels of cell margin.
    EXPECT_GE(view->columnWidth(0), box + digits + 8);
}

TEST(MainWindow, LowerPanelIsWholeAtTheSmallestWidthInBothLanguages) {
    app();
    testsupport::ScratchHome home;
    ASSERT_TRUE(testsupport::installDefaultStyle(home.path())); // its buttons are the widest
    TForm1 f(home.path());
    showAndStart(f);
    // 1 is German, 2 is English; each pass checks the layout after that language's captions are in
    // place.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language == 1 ? "German" : "English");
        f.changeLanguage(language);
        // A width of 0 is clamped to minimumWidth, and the processed events let the layout settle
        // before the widths are read.
        f.resize(0, f.height()); // clamped to the smallest width
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(f.width(), f.minimumWidth());
        ::testing::Test::RecordProperty(
            language == 1 ? "germanMinimumWidth" : "englishMinimumWidth", f.minimumWidth());
        auto* panel = f.findChild<QWidget*>(QStringLiteral("Pnl_Steuerelemente"));
        ASSERT_NE(panel, nullptr);
        // The object name contains an umlaut, written as a Unicode escape.
        auto* volume = f.findChild<QLabel*>(QString::fromUtf8("lbl_Lautst\u00E4rke"));
        ASSERT_NE(volume, nullptr);
        EXPECT_GE(volume->width(), volume->sizeHint().width()) << volume->text().toStdString();
        // Every control of the panel lies whole inside it, the small cover included.
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(panel->rect().contains(w->geometry()));
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
        }
        // The small cover frame keeps its 70-pixel width at the smallest window width.
        EXPECT_EQ(f.findChild<QFrame*>(QStringLiteral("PanelCover"))->width(), 70);
        // A screenshot per language goes under the build directory for inspection.
        const QString shots = testsupport::buildDir() + QStringLiteral("/test-output/style/");
        QDir().mkpath(shots);
        f.grab().save(shots + (language == 1 ? QStringLiteral("narrowest-window-german.png")
                                             : QStringLiteral("narrowest-window-english.png")));
    }
}
