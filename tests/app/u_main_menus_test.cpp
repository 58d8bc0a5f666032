// Every entry of the main menu, the list menu, the cover menu and the tray menu, walked in a
// state where it is enabled: each one must do something a user can see (a dialog, a changed
// state, a file, a folder handed to the file manager). Entries whose windows are still to
// come stand in one list with the reason.
#include "app/u_main.h"
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "playlist/u_PlaylistView.h"
#include "support/GuiApp.h"
#include "support/TestSupport.h"
#include "tags/u_TagPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Entries not walked, each with why. Everything else in the window's menus is walked.
const std::map<QString, const char*> kNotYetBuilt = {
    {QStringLiteral("nachUpdatessuchen1"),
     "asks a web server; the update window test walks it against a local one"},
    {QStringLiteral("AudioCD_konvertieren/-> wav"),
     "needs a disc; the CD window test rips from this menu"},
    {QStringLiteral("AudioCD_konvertieren/-> mp3"),
     "needs a disc; the CD window test rips from this menu"},
    {QStringLiteral("AudioCD_konvertieren/-> ogg"),
     "needs a disc; the CD window test rips from this menu"},
    {QStringLiteral("AudioCD_konvertieren/-> flac"),
     "needs a disc; the CD window test rips from this menu"},
    {QStringLiteral("Aufnahme1"),
     "recording needs a sound server; the recording window test walks this entry"},
};

// Records every modal dialog that opens and closes it (Escape's answer), so that no entry
// can block the walk.
class DialogWatcher {
public:
    // The 15 ms timer starts on construction and fires only while some event loop runs: a runUntil
    // spin, a QSignalSpy wait, or the nested loop of a dialog's exec. A modal dialog opened by
    // trigger() is therefore caught from inside its own exec loop.
    DialogWatcher() {
        timer_.setInterval(15);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    void look() {
        // Only the active modal widget is looked at. A non-modal window, such as the equalizer, is
        // left to its step's own check, which closes it.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog stays visible until the queued close below is delivered. The "watched" property
        // keeps later ticks in that gap from recording or closing it a second time.
        if (!d || !d->isVisible() || d->property("watched").toBool())
            return;
        d->setProperty("watched", true);
        // Each entry starts with the class name, which dialog("...") matches with startsWith.
        // Message boxes add ": " and their text, e.g. "QMessageBox: playlistehoch.fr3\n\n nicht
        // gefunden", as the missing-report test expects.
        QString what = QString::fromLatin1(d->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(d))
            what += QStringLiteral(": ") + box->text();
        // Holds the page count of the last preview seen. It stays -1 until a QPrintPreviewWidget
        // turns up.
        if (auto* preview = d->findChild<QPrintPreviewWidget*>())
            previewPages = preview->pageCount();
        seen << what;
        // Closed from the event loop, not from inside this timer's slot, so that a question
        // the closing asks is seen too. A question of a dialog ("leave the cut module?") is
        // answered Yes, or that dialog would never go.
        auto* box = qobject_cast<QMessageBox*>(d);
        // Yes is clicked only if the box has a Yes button and either answerYes is set or the box's
        // parent is itself a dialog. Every other modal dialog is rejected, so the main window's
        // questions are declined by default; the "TitelLöschen" step relies on this when it checks
        // that the file is still there.
        if (box && box->button(QMessageBox::Yes) &&
            (answerYes || qobject_cast<QDialog*>(box->parentWidget())))
            QMetaObject::invokeMethod(box->button(QMessageBox::Yes), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
    // One entry per dialog, in opening order. The walk clears it before each step, so a check only
    // sees the dialogs of its own entry.
    QStringList seen;
    // Expected to be 1 for the three-row list and 2 for the sixty-row list.
    int previewPages = -1;
    // The walk resets this to false before every step; a step's prepare sets it for that step
    // only.
    bool answerYes = false; // questions of the main window answered Yes instead of Escape

private:
    // A member, so the timer stops when the watcher goes out of scope at the end of its test.
    QTimer timer_;
};

// Each test gets a scratch home with settings, a scripted file manager, the print report, and
// three short audio files, all made before the test builds its window.
class MainMenus : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(home_.ok());
        setupDirectories(home_.path());
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 0);
        // Output device 0 is the one the CD test calls the "No sound" output, so playback steps
        // need no sound hardware.
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, 0);
        // The file manager is a script that writes down what it was asked to show.
        fmLog_ = home_.path() + QStringLiteral("fm.log");
        const QString fm = home_.path() + QStringLiteral("fm.sh");
        // The script appends each of its arguments on its own line to fmLog_, which managerShows
        // searches. Because it appends, requests from earlier steps stay in the log unless a step
        // removes it first.
        ASSERT_TRUE(testsupport::writeFile(fm, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                   QFile::encodeName(fmLog_) + "'\n"));
        // The owner-execute bit lets the settings name the script itself as the program to run.
        QFile::setPermissions(fm, QFile::permissions(fm) | QFile::ExeOwner);
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kFileManagerExists, 1);
        setIniString(SettingsKeys::kDirectories, SettingsKeys::kFileManagerProgram, fm);
        // The report is copied so that both print entries can build a preview.
        // PrintWithoutTheReportFile... removes it again to get the missing-file message.
        ASSERT_TRUE(QDir().mkpath(home_.path() + QStringLiteral("Reports")));
        ASSERT_TRUE(QFile::copy(testsupport::sourceDir() +
                                    QStringLiteral("/resources/Reports/playlistehoch.fr3"),
                                home_.path() + QStringLiteral("Reports/playlistehoch.fr3")));
        music_ = home_.path() + QStringLiteral("music/");
        ASSERT_TRUE(QDir().mkpath(music_));
        // Tones of 0.4 seconds: two mp3s, which freshList ticks, and one wav. Their names set the
        // expected outputs, e.g. second.mp3 becomes ConvertDirectory + "second.wav".
        for (const char* name : {"01 - first.mp3", "second.mp3", "third.wav"})
            ASSERT_TRUE(testsupport::makeTone(music_ + QLatin1String(name), 0.4));
    }

    testsupport::ScratchHome home_;
    QString fmLog_;
    QString music_;
};

// The key of an entry: its object name, or its menu's and its caption.
QString keyOf(QAction* a, QMenu* menu) {
    // The object name wins when set. Unnamed entries get "menu/caption" with the caption trimmed,
    // e.g. "AudioCD_konvertieren/-> wav", which is the form the skip list uses.
    if (!a->objectName().isEmpty())
        return a->objectName();
    return menu->objectName() + QLatin1Char('/') + a->text().trimmed();
}

// Every entry of a menu and its submenus (separators and submenu titles left out).
void collect(QMenu* menu, std::map<QString, QAction*>* out) {
    // Walks submenus recursively and stores only leaf entries. If two entries give the same key,
    // the later one overwrites the earlier in the map.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collect(a->menu(), out);
        else
            (*out)[keyOf(a, menu)] = a;
    }
}

} // namespace

// All entries are gathered into one map by key. Then each step runs in order on a fresh list:
// prepare, check that the entry is enabled, trigger, check the effect. Finally every gathered
// entry outside kNotYetBuilt must have been walked.
TEST_F(MainMenus, EveryEntryDoesSomethingVisible) {
    TForm1 f(home_.path());
    {
        // The spy exists before show(), so a firstPaintDone emitted during show() is not missed.
        // The test waits only if it has not already been caught.
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        if (started.isEmpty()) {
            ASSERT_TRUE(started.wait(5000));
        }
    }
    // These are globals read by the conversion, normalisation and ffmpeg-version entries. ffmpeg
    // comes from the build tree and the output folders sit inside the scratch home.
    ffmpegpath = testsupport::buildDir() + QStringLiteral("/ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
    ConvertDirectory = home_.path() + QStringLiteral("converted/");
    ClearedSoundDir = home_.path() + QStringLiteral("normalized/");
    QDir().mkpath(ConvertDirectory);
    // Made after the first paint and kept for the whole walk, so its timer runs through every
    // step.
    DialogWatcher watcher;
    QStringList openedUrls;
    // The cover search hands its address to this hook instead of opening it. The
    // AmazonCoversuchen1 check only needs openedUrls to be non-empty.
    f.tagPanel()->openUrl = [&](const QUrl& u) {
        openedUrls << u.toString();
        return true;
    };

    std::map<QString, QAction*> entries;
    // Top-level entries without a menu are stored under their object name.
    for (QAction* top : f.menuBar()->actions()) {
        if (top->menu())
            collect(top->menu(), &entries);
        else
            entries[top->objectName()] = top;
    }
    // The list's context menu and the tray menu are not in the menu bar, so they are found by
    // object name.
    for (const char* name : {"PopupMenu1", "TrayMenu"})
        collect(f.findChild<QMenu*>(QString::fromLatin1(name)), &entries);
    // The cover actions are fetched directly by name. If one is missing, a null pointer is stored
    // and a later step would fail on it.
    for (const char* name : {"Bildhinzufuegen", "Bildentfernen1", "BildinZwischenablagekopieren1",
                             "BildausZwischenablageeinfgen1"})
        entries[QString::fromLatin1(name)] = f.findChild<QAction*>(QString::fromLatin1(name));

    const QString first = music_ + QStringLiteral("01 - first.mp3");
    const QString second = music_ + QStringLiteral("second.mp3");
    const QString third = music_ + QStringLiteral("third.wav");
    PlaylistModel* model = f.playlist();
    // The three titles, the first selected, the mp3s ticked.
    auto freshList = [&] {
        // Playback stops before the rows go. clear() repeats until the model reports no rows.
        f.player()->stop();
        while (model->count() > 0)
            model->clear();
        for (const QString& file : {first, second, third})
            f.openParameterFile(file);
        model->setSelected(0);
        model->setChecked(0, true);
        model->setChecked(1, true);
        // A condition that is never true turns runUntil into a plain 50 ms spin of the event loop,
        // which lets queued work from the new rows finish.
        testsupport::runUntil([&] { return false; }, 50);
    };
    // cls is captured by value because the outer lambda returns before the check runs.
    // watcher.seen is read when the check is called, after the trigger, not when the check is
    // built.
    auto dialog = [&](const char* cls) {
        return [&, cls](QString* why) {
            for (const QString& s : std::as_const(watcher.seen))
                if (s.startsWith(QLatin1String(cls)))
                    return true;
            *why = QStringLiteral("no %1; seen: %2")
                       .arg(QLatin1String(cls), watcher.seen.join(QStringLiteral(" | ")));
            return false;
        };
    };
    auto managerShows = [&](const QString& path) {
        return [&, path](QString* why) {
            // The script runs as a separate process, so the log is polled for up to 5 s. The path
            // is compared in its encoded form, as the script wrote it.
            const bool ok = testsupport::runUntil(
                [&] { return testsupport::readFile(fmLog_).contains(QFile::encodeName(path)); },
                5000);
            if (!ok)
                *why = QStringLiteral("file manager not asked for ") + path;
            return ok;
        };
    };
    auto setting = [&](const QString& key, int want) {
        return [&, key, want](QString* why) {
            // A missing key reads as -1, which fails every check here since none wants -1.
            const int v = iniInt(SettingsKeys::kSettings, key, -1);
            *why = QStringLiteral("%1 is %2").arg(key).arg(v);
            return v == want;
        };
    };
    auto fileExists = [&](const QString& path) {
        return [&, path](QString* why) {
            // Conversions run ffmpeg and may take a while, so the file is polled for up to 20 s.
            // why is always filled but only printed on failure, listing the dialogs seen and the
            // files in the target folder.
            const bool ok = testsupport::runUntil([&] { return QFileInfo::exists(path); }, 20000);
            *why = path + QStringLiteral(" was not written; seen: ") +
                   watcher.seen.join(QStringLiteral(" | ")) + QStringLiteral("; folder: ") +
                   QDir(QFileInfo(path).path()).entryList(QDir::Files).join(QStringLiteral(", "));
            return ok;
        };
    };
    auto nothing = [] {};

    // prepare runs after freshList and before the trigger; effect returns pass or fail and fills
    // the reason.
    struct Step {
        QString entry;
        std::function<void()> prepare;
        std::function<bool(QString*)> effect;
    };
    // State captured in a prepare and compared in the matching effect. The lambdas hold it by
    // reference.
    QRect before;
    int countBefore = 0;
    HSTREAM chanBefore = 0;
    QImage coverBefore;
    QString favourites = home_.path() + QStringLiteral("favourites");
    QDir().mkpath(favourites);
    // Order matters: the favourites entry is walked first unset, then set. German follows English
    // so the captions end in German. Show1 relies on TraySymbol1 having hidden the window, and the
    // two exit entries come last.
    const std::vector<Step> steps = {
        {"Audiodateiladen1", nothing, dialog("QFileDialog")},
        {"Ordnerhinzufuegen1", nothing, dialog("QFileDialog")},
        {"Aufnahmeverzeichnisffnen1", nothing, managerShows(RecordDirectory)},
        {"Konvertierungsverzeichnisffnen1", nothing, managerShows(ConvertDirectory)},
        // The first time the favourites folder is asked for; once set, it is shown.
        {"zumFavoritenOrdnerwechseln2", nothing, dialog("QFileDialog")},
        {"zumFavoritenOrdnerwechseln2",
         [&] {
             // freshList never touches the ini, so this directory stays set for every later step.
             setIniString(SettingsKeys::kDirectories, SettingsKeys::kFavoritesDirectory,
                          favourites);
         },
         managerShows(favourites)},
        {"MusikSuchverzeichnisffnen1", nothing, dialog("QFileDialog")},
        {"Listerwiederherstellen1",
         [&] {
             // Saves the three rows and makes that file the current playlist. The rows are then
             // cleared, so a count of 3 after the trigger can only come from reading the file
             // back.
             f.playlistStore()->saveAs(home_.path() + QStringLiteral("saved.vsk"));
             setIniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist,
                          home_.path() + QStringLiteral("saved.vsk"));
             model->clear();
         },
         [&](QString* why) {
             *why = QStringLiteral("the list was not read again");
             return model->count() == 3;
         }},
        {"Playlisteladen2", nothing, dialog("QFileDialog")},
        {"Playlistespeichern2", nothing, dialog("QFileDialog")},
        {"Playlistedrucken2", nothing,
         [&](QString* why) {
             *why = QStringLiteral("preview pages %1").arg(watcher.previewPages);
             // Three rows fit on one page; the sixty-row test below expects two.
             return dialog("QPrintPreviewDialog")(why) && watcher.previewPages == 1;
         }},
        {"Effekte1", nothing, dialog("Tfrm_Effekte")},
        {"English1", nothing,
         [&](QString* why) {
             *why = f.findChild<QAction*>(QStringLiteral("Beenden1"))->text();
             return Language == 2 && *why == QStringLiteral("exit");
         }},
        {"German1", nothing,
         [&](QString* why) {
             *why = f.findChild<QAction*>(QStringLiteral("Beenden1"))->text();
             return Language == 1 && *why == QStringLiteral("Beenden");
         }},
        {"Equalizer1", nothing,
         [&](QString* why) {
             *why = QStringLiteral("no equalizer window");
             // The equalizer is looked for among visible top-level windows and closed here, so it
             // does not stay open into later steps.
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (QLatin1String(w->metaObject()->className()) ==
                         QLatin1String("TfrmEqualizer") &&
                     w->isVisible()) {
                     w->close();
                     return true;
                 }
             return false;
         }},
        {"SchneidModul1", nothing, dialog("Tfrm_schneidmodul")},
        {"wavmp3konvertieren1/wav", nothing, fileExists(ConvertDirectory + "second.wav")},
        // From a lossy type into a lossless one the conversion asks first.
        {"wavmp3konvertieren1/flac", [&] { watcher.answerYes = true; },
         fileExists(ConvertDirectory + "second.flac")},
        {"wavmp3konvertieren1/ogg", nothing, fileExists(ConvertDirectory + "second.ogg")},
        {"wavmp3konvertieren1/mp3",
         [&] {
             // Only the wav is ticked, so the mp3 output can only be third.mp3.
             model->setChecked(0, false);
             model->setChecked(1, false);
             model->setChecked(2, true);
         },
         fileExists(ConvertDirectory + "third.mp3")},
        {"wavmp3konvertieren1/wma", nothing, fileExists(ConvertDirectory + "second.wma")},
        {"mergeMp3", nothing, dialog("QFileDialog")},
        {"Standardgroesse",
         [&] {
             // Sizing the window to 700x560 first means any geometry after the trigger differs
             // only if the entry resized it.
             f.resize(700, 560);
             before = f.geometry();
         },
         [&](QString* why) {
             *why = QStringLiteral("geometry unchanged");
             return f.geometry() != before;
         }},
        {"Aussteuerungzeigen", nothing, setting(SettingsKeys::kLevelGauges, 1)},
        {"Zufaellig1", nothing, setting(SettingsKeys::kRepeatRandom, 1)},
        {"nuraktuelleZeile1", nothing, setting(SettingsKeys::kRepeatOnlyThisLine, 1)},
        {"nachListe1", nothing, setting(SettingsKeys::kRepeatAfterList, 1)},
        {"wiederholen1", nothing, setting(SettingsKeys::kPlayLoop, 0)},
        {"SoundReset1",
         [&] {
             // Starts the selected title and notes its channel. The check then needs a playing
             // title on a different, non-zero channel.
             f.player()->f_PlayTitel();
             chanBefore = chan;
         },
         [&](QString* why) {
             *why = QStringLiteral("the title did not start again on a new channel");
             return f.player()->isPlaying() && chan != 0 && chan != chanBefore;
         }},
        {"Copyrights1", nothing, dialog("TfrmCopyrights")},
        {"Hilfe3", nothing, dialog("QMessageBox")},
        {"berVaskelo1", nothing, dialog("TFrmAbout")},
        {"Einstellungen1", nothing, dialog("TfrmEinstellungen")},
        {"Skinauswhlen1", nothing, dialog("Tfrm_Styles")},
        // Hidden in the menu (the settings dialog's button reaches it); shown for the walk.
        {"Dateienregistrieren1",
         [&] { entries[QStringLiteral("Dateienregistrieren1")]->setVisible(true); },
         dialog("QMessageBox")},
        {"ffmpegversion1", nothing, dialog("QMessageBox")},
        {"normalize_audiofile", nothing, fileExists(ClearedSoundDir + "second.mp3")},
        {"AmazonCoversuchen1", nothing,
         [&](QString* why) {
             *why = QStringLiteral("no address opened");
             return !openedUrls.isEmpty();
         }},
        {"copyTitletext", nothing,
         [&](QString* why) {
             // The title without its extension, as the list shows it.
             *why = QApplication::clipboard()->text();
             return *why == QStringLiteral("01 - first");
         }},
        {"copyDirectorytexttomemory", nothing,
         [&](QString* why) {
             *why = QApplication::clipboard()->text();
             // music_ ends with "/", so the copied folder must keep its trailing slash.
             return *why == music_;
         }},
        {"NummerierungimTitelentfernen1", nothing, dialog("QMessageBox")},
        {"Titeländern", nothing, dialog("QInputDialog")},
        {"TitelLöschen", nothing,
         [&](QString* why) {
             // Declined: the question came and the files are still there.
             return dialog("QMessageBox")(why) && QFileInfo::exists(first);
         }},
        {"Zeileentfernen1", [&] { watcher.answerYes = true; },
         [&](QString* why) {
             *why = QStringLiteral("%1 rows").arg(model->count());
             // Of freshList's three rows, one must remain once the question is answered Yes.
             return model->count() == 1;
         }},
        {"verschieben2", nothing, dialog("TfrmMove")},
        {"alleabwählen", nothing,
         [&](QString* why) {
             *why = QStringLiteral("rows still ticked");
             return !model->anyChecked();
         }},
        {"alleauswählen", [&] { model->setChecked(0, false); },
         [&](QString* why) {
             *why = QStringLiteral("rows not ticked");
             // Row 0 is unticked in prepare and row 2 is never ticked by freshList, so both being
             // ticked shows the entry ticked them.
             return model->row(0).checked && model->row(2).checked;
         }},
        {"mitNummern1", nothing, dialog("QFileDialog")},
        {"ohneNummern1", nothing, dialog("QFileDialog")},
        {"zumVerzeichniswechseln1", nothing, managerShows(first)},
        {"zumAufnahmeverzeichniswechseln", [&] { QFile::remove(fmLog_); },
         managerShows(RecordDirectory)},
        {"zumKovertierungsVerzeichniswechseln1", [&] { QFile::remove(fmLog_); },
         managerShows(ConvertDirectory)},
        {"Playlistespeichern1", nothing, dialog("QFileDialog")},
        {"Playlisteladen1", nothing, dialog("QFileDialog")},
        {"Playlistedrucken1", nothing, dialog("QPrintPreviewDialog")},
        {"Listeleeren2", nothing,
         [&](QString* why) {
             *why = QStringLiteral("%1 rows").arg(model->count());
             return model->count() == 0;
         }},
        {"inAktuellePlaylisteEinfgen",
         [&] {
             // A title search over the music folder, with a saved playlist of the two others
             // as the current one.
             model->clear();
             f.openParameterFile(first);
             f.openParameterFile(second);
             f.playlistStore()->saveAs(home_.path() + QStringLiteral("saved.vsk"));
             // The title search looks in MusicDirectory; "third" matches only third.wav, leaving a
             // single row to tick.
             MusicDirectory = music_;
             auto* search = f.findChild<QLineEdit*>(QStringLiteral("edTitelsuche"));
             search->setText(QStringLiteral("third"));
             emit search->returnPressed();
             testsupport::runUntil([&] { return model->count() == 1; }, 5000);
             model->setChecked(0, true);
             // Size of saved.vsk before the trigger. The file holds first and second, so growth
             // means the ticked row was appended.
             countBefore = int(testsupport::readFile(home_.path() + "saved.vsk").size());
         },
         [&](QString* why) {
             *why = QStringLiteral("the playlist file did not grow");
             return testsupport::readFile(home_.path() + "saved.vsk").size() > countBefore;
         }},
        {"kopieren1", nothing,
         [&](QString* why) {
             *why = QStringLiteral("no files on the clipboard");
             const QMimeData* m = QApplication::clipboard()->mimeData();
             // freshList ticks the two mp3 rows, so two URLs are expected.
             return m && m->hasUrls() && m->urls().size() == 2;
         }},
        {"einfuegen",
         [&] {
             // The clipboard takes ownership of the mime data. The rows are cleared so that one
             // row afterwards comes only from the paste.
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(third)});
             QApplication::clipboard()->setMimeData(data);
             model->clear();
         },
         [&](QString* why) {
             *why = QStringLiteral("%1 rows").arg(model->count());
             return testsupport::runUntil([&] { return model->count() == 1; }, 5000);
         }},
        {"SchnittSpektrum1", nothing, dialog("Tfrm_schneidmodul")},
        {"Bildhinzufuegen", nothing, dialog("QFileDialog")},
        {"BildausZwischenablageeinfgen1",
         [&] {
             // A 40x40 red image goes on the clipboard, and the current cover is kept for
             // comparison.
             QImage red(40, 40, QImage::Format_RGB32);
             red.fill(Qt::red);
             QApplication::clipboard()->setImage(red);
             coverBefore = f.tagPanel()->bigCover();
         },
         [&](QString* why) {
             *why = QStringLiteral("the pasted cover is not shown");
             return testsupport::runUntil([&] { return f.tagPanel()->bigCover() != coverBefore; },
                                          5000);
         }},
        {"BildinZwischenablagekopieren1", [&] { QApplication::clipboard()->clear(); },
         [&](QString* why) {
             *why = QStringLiteral("no picture on the clipboard");
             // The clipboard was cleared in prepare, so any image now came from the entry.
             return !QApplication::clipboard()->image().isNull();
         }},
        {"Bildentfernen1", [&] { coverBefore = f.tagPanel()->bigCover(); },
         [&](QString* why) {
             *why = QStringLiteral("the cover is still shown");
             return testsupport::runUntil([&] { return f.tagPanel()->bigCover() != coverBefore; },
                                          5000);
         }},
        {"Play1", nothing,
         [&](QString* why) {
             *why = QStringLiteral("not playing");
             return f.player()->isPlaying();
         }},
        {"Pause1", [&] { f.player()->f_PlayTitel(); },
         [&](QString* why) {
             *why = QStringLiteral("not paused");
             // Prepare started playback, so Pause1 has a playing title to pause.
             return f.player()->isPaused();
         }},
        {"TraySymbol1", [&] { setIniInt(SettingsKeys::kSettings, SettingsKeys::kCloseToTray, 1); },
         [&](QString* why) {
             *why = QStringLiteral("window still shown normally");
             // With close-to-tray set, either a hidden or a minimised window counts.
             return !f.isVisible() || f.isMinimized();
         }},
        {"show1", nothing,
         [&](QString* why) {
             *why = QStringLiteral("window not back");
             // freshList does not show the window, so this step starts from the state TraySymbol1
             // left.
             return f.isVisible() && !f.isMinimized();
         }},
        {"Beenden2", nothing,
         [&](QString* why) {
             *why = QStringLiteral("window still open");
             // Beenden1's prepare shows the window again so that the second exit entry also has
             // something to close.
             return !f.isVisible();
         }},
        {"Beenden1", [&] { f.show(); },
         [&](QString* why) {
             *why = QStringLiteral("window still open");
             return !f.isVisible();
         }},
    };

    auto* popup = f.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    std::map<QString, QAction*> listEntries;
    // Keys of the context menu, used to pick the steps that must open that menu first.
    collect(popup, &listEntries);
    std::set<QString> walked;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry.toStdString());
        // ASSERT ends the whole walk here, since a step naming an absent key cannot run.
        ASSERT_TRUE(entries.count(step.entry)) << "no such entry";
        QAction* a = entries[step.entry];
        freshList();
        watcher.seen.clear();
        watcher.answerYes = false;
        step.prepare();
        // The list menu decides its entries when it opens; the timers keep the others.
        if (listEntries.count(step.entry)) {
            // The list menu sets its entries' enabled state when it opens, so the open is
            // simulated through the request signal and the popup hidden right away.
            emit f.listView()->customContextMenuRequested(QPoint(5, 5));
            popup->hide();
        }
        // A 60 ms spin lets timers update the enabled state of the other entries.
        testsupport::runUntil([&] { return false; }, 60);
        EXPECT_TRUE(a->isEnabled()) << "entry disabled in its state";
        a->trigger();
        QString why;
        EXPECT_TRUE(step.effect(&why)) << why.toStdString();
        walked.insert(step.entry);
    }
    // Every collected entry outside the skip list must appear among the walked keys.
    for (const auto& [key, action] : entries) {
        if (kNotYetBuilt.count(key))
            continue;
        EXPECT_TRUE(walked.count(key)) << "entry not walked: " << key.toStdString();
    }
    // The reverse check stops the skip list from naming entries the window no longer has.
    for (const auto& [key, reason] : kNotYetBuilt)
        EXPECT_TRUE(entries.count(key)) << "skip list names a missing entry: " << key.toStdString();
    f.player()->stop();
}

TEST_F(MainMenus, PrintWithoutTheReportFileSaysWhichFileIsMissing) {
    // The report is removed before the window is built, so printing finds no report file.
    ASSERT_TRUE(QFile::remove(home_.path() + QStringLiteral("Reports/playlistehoch.fr3")));
    TForm1 f(home_.path());
    {
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        if (started.isEmpty()) {
            ASSERT_TRUE(started.wait(5000));
        }
    }
    f.openParameterFile(music_ + QStringLiteral("second.mp3"));
    DialogWatcher watcher;
    f.findChild<QAction*>(QStringLiteral("Playlistedrucken2"))->trigger();
    // Exactly one dialog: the message box, with no preview after it.
    ASSERT_EQ(watcher.seen.size(), 1);
    EXPECT_EQ(watcher.seen.first(),
              QStringLiteral("QMessageBox: playlistehoch.fr3\n\n nicht gefunden"));
    // Printing without the report must leave no playliste.db in iniPath.
    EXPECT_FALSE(QFileInfo::exists(iniPath + QStringLiteral("playliste.db")));
}

TEST_F(MainMenus, PreviewHasEveryPageOfALongList) {
    TForm1 f(home_.path());
    {
        QSignalSpy started(&f, &TForm1::firstPaintDone);
        f.show();
        if (started.isEmpty()) {
            ASSERT_TRUE(started.wait(5000));
        }
    }
    QStringList files;
    for (int i = 1; i <= 60; ++i) {
        // Zero-padded names, e.g. i = 7 gives "Titel 07.mp3". The files stay empty; the test only
        // waits for the row count.
        files << music_ + QStringLiteral("Titel %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(testsupport::writeFile(files.last(), QByteArray()));
    }
    f.listView()->addDroppedFiles(files);
    ASSERT_TRUE(testsupport::runUntil([&] { return f.playlist()->count() == 60; }, 10000));
    DialogWatcher watcher;
    f.findChild<QAction*>(QStringLiteral("Playlistedrucken1"))->trigger();
    ASSERT_EQ(watcher.seen.size(), 1);
    EXPECT_EQ(watcher.seen.first(), QStringLiteral("QPrintPreviewDialog"));
    // Sixty rows must spread over exactly two preview pages.
    EXPECT_EQ(watcher.previewPages, 2);
    EXPECT_FALSE(QFileInfo::exists(iniPath + QStringLiteral("playliste.db")));
}
