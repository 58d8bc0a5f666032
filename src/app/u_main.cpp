// The main window's life cycle: creation in a fixed order, the restore at the first
// showing, the deferred start at the first paint, closing to the tray, and shut-down.
#include "app/u_main.h"

#include "app/FormSize.h"
#include "app/u_FileDrop.h"
#include "app/u_main_adapters.h"
#include "audio/ioroutines.h"
#include "base/Directories.h"
#include "base/FileOps.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/QtTranslations.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "base/Version.h"
#include "conversion/FileConverter.h"
#include "conversion/Normalizer.h"
#include "playback/PlayControl.h"
#include "playback/ScrollingText.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "playlist/PositionStore.h"
#include "playlist/u_PlaylistView.h"
#include "recording/Recorder.h"
#include "sound/SpectrumFeed.h"
#include "sound/u_Effekte.h"
#include "sound/u_Equalizer.h"
#include "tags/u_TagPanel.h"
#include "widgets/u_MyMessageBox.h"
#include "widgets/u_startform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Looks up a menu or list action by its object name anywhere below root. Qt's findChild gives null
// when no such entry exists, and every caller here uses the result straight away, so the named
// entry must already have been built.
QAction* action(QObject* root, const char* name) {
    return root->findChild<QAction*>(QString::fromUtf8(name));
}

} // namespace

// An empty appDir falls back to the executable's folder. The whole build and start-up order runs
// inside FormCreate.
TForm1::TForm1(const QString& appDir, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    FormCreate(appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir);
}

// doDestroy is guarded by destroyed_, so the shut-down steps run at most once even if called
// again.
TForm1::~TForm1() {
    doDestroy();
}

void TForm1::FormCreate(const QString& appDir) {
    // Cleared so that the first paintEvent launches the deferred start.
    painted = false;

    // Folders and the settings file come first: everything below reads settings.
    // The copies taken at the last orderly shut-down replace the settings file and the
    // position database before anything reads the one or opens the other; replacing an open
    // database would send every later write into a deleted file.
    setupDirectories(appDir, true);
    playAfterFileSelect_ =
        iniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 1) == 1;

    // The playlist exists before the panels that show it and before the splitter takes them in.
    createPlaylist();
    splitter_ = std::make_unique<QSplitter>(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(4);
    splitter_->setChildrenCollapsible(false);
    tagPanel_ = new TTagPanel;
    splitter_->addWidget(tagPanel_);
    buildMainPanel();
    splitter_->addWidget(pnl_main);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_.get());
    buildStatusBar();
    buildMenus();
    wireFileRegister();
    buildListMenu();
    buildTray();

    // The tag panel starts at its designed width; the rest of the 894-pixel design width goes to
    // the main panel. For example, 320 leaves 574.
    pnlInfoWidth = tagPanel_->designedWidth();
    tagPanel_->resize(pnlInfoWidth, tagPanel_->height());
    splitter_->setSizes({pnlInfoWidth, 894 - pnlInfoWidth});
    fitMinimumWidth();
    // The client area is 894 by 534, plus whatever height the menu bar and status bar need in the
    // current style.
    resize(894, 534 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    setWindowTitle(QStringLiteral("Vaskelo 64     ") + programVersion());

    // The level gauges follow a stored switch, 0 or 1. The menu entry is checked before the toggle
    // handler is connected further down, so this start-up setting is not written back.
    const bool levels = iniInt(SettingsKeys::kSettings, SettingsKeys::kLevelGauges, 0) == 1;
    action(this, "Aussteuerungzeigen")->setChecked(levels);
    L_Kanal->setVisible(levels);
    R_kanal->setVisible(levels);

    applyStartSkin();

    ListView->loadColumnWidths();

    // Language is the stored choice. effectiveLanguage maps it to 1 for German or 2 for English,
    // and that result decides which menu entry is ticked.
    Language = iniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, 1);
    useQtTranslations(Language);
    German_->setChecked(effectiveLanguage(Language) == 1);
    English_->setChecked(effectiveLanguage(Language) == 2);

    // Panel 4 carries the current playlist's name. doDestroy reads it back and saves it as the
    // current playlist.
    statusPanels_[4]->setText(textFor(1, Tx::NoPlaylist));
    readPlaybackOptions();

    LoadFormSize();

    store_->readLoadSwitch();
    statusPanels_[2]->setFixedWidth(120);

    // Both timers tick every 20 ms once started. They are only created here, not started.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(20);

    wireFrameCommands();
    // The output device before anything can play; a failed start falls back to the default.
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
    // The device configuration and the float probe must come before the player is created.
    setconfig();
    probeFloat();
    createPlayer();
    wirePlaylistCommands();
    wireTransport();
    wireSound();
    wireRecording();
    wireConversion();
    wireCd();
    wireTagPanel();
    wireBatches();
    wireSkins();
    wireSettings();
    wireUpdate();
    wirePrint();
    wireMenuEntries();
    // This comes after every panel is built, because only text fields that exist at this moment
    // get the drop filter.
    acceptFileDropsEverywhere(this, ListView);

    connect(btn_close, &QPushButton::clicked, this, &TForm1::ac_beenden);
    connect(cb_Vordergrund, &QCheckBox::toggled, this, &TForm1::applyAlwaysOnTop);
    // Toggling the entry shows or hides both gauges and stores the choice for the next start.
    connect(action(this, "Aussteuerungzeigen"), &QAction::toggled, this, [this](bool on) {
        L_Kanal->setVisible(on);
        R_kanal->setVisible(on);
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kLevelGauges, on ? 1 : 0);
    });
    connect(cb_Spectrum, &QCheckBox::toggled, this, [this] {
        ShowSpectrumPanel();
        ListView->setFocus();
    });
}

void TForm1::readPlaybackOptions() {
    // Each row pairs a menu entry's object name with its settings key and the default used when
    // the key is absent. For example, "nachListe1" starts ticked unless the stored value is
    // something other than 1.
    const std::tuple<const char*, const QString&, int> options[] = {
        {"nuraktuelleZeile1", SettingsKeys::kRepeatOnlyThisLine, 0},
        {"nachListe1", SettingsKeys::kRepeatAfterList, 1},
        {"Zufaellig1", SettingsKeys::kRepeatRandom, 0},
        {"wiederholen1", SettingsKeys::kPlayLoop, 1},
    };
    for (const auto& [entry, key, def] : options)
        action(this, entry)->setChecked(iniInt(SettingsKeys::kSettings, key, def) == 1);
}

// ---- geometry ----

QRect TForm1::designedRect() const {
    // With no screen known, a 1280×800 screen is assumed for the designed rectangle.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return standardFormRect(s ? s->size() : QSize(1280, 800));
}

void TForm1::LoadFormSize() {
    const QRect def = designedRect();
    const QString stored =
        iniString(SettingsKeys::kSettings, SettingsKeys::kFormSize, formSizeText(def));
    QRect r;
    // When the stored text does not parse, the window keeps the size set in FormCreate. A parsed
    // rectangle is also kept as the "restoredRect" property.
    if (parseFormSize(stored, def, &r)) {
        setGeometry(r);
        setProperty("restoredRect", r);
    }
}

void TForm1::StandardgroesseClick() {
    showNormal();
    setGeometry(designedRect());
}

void TForm1::saveFormSize() {
    // A maximised window keeps the rectangle it will return to, not the screen's.
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // An invalid normal rectangle falls back to the current geometry, so a usable rectangle is
    // always stored.
    setIniString(SettingsKeys::kSettings, SettingsKeys::kFormSize,
                 formSizeText(r.isValid() ? r : geometry()));
}

void TForm1::applyAlwaysOnTop(bool on) {
    const bool visible = isVisible();
    // In Qt, changing window flags hides a visible window, so it is shown again only if it was
    // visible before.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

// ---- showing and the deferred start ----

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Texts are applied on every showing, including a return from the tray.
    SetLanguages();
    // While hidden the panel skips refills; it catches up with the list now.
    showSelectedInTagPanel(false);
}

void TForm1::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    // Only the first paint starts the program. Later paints just draw.
    if (painted)
        return;
    painted = true;
    // Deferred so the window is on screen before the playlist loads.
    QTimer::singleShot(0, this, [this] {
        ac_StartExecute();
        hideBusyWindow();
        selectStartRow();
        emit firstPaintDone();
    });
}

// With a command-line file, the row is the one openParameterFile chose, and -1 means the last row.
// Otherwise the stored row is used. Any row out of range selects the last row; for example, a
// stored 12 with 10 rows selects row 9.
void TForm1::selectStartRow() {
    const int n = model_->count();
    int row = iniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, 0);
    if (QApplication::arguments().size() > 1) {
        row = i_index;
        if (row == -1 && n > 0)
            row = n - 1;
    }
    if (row >= 0 && row < n)
        selectAndCentre(row);
    else if (n > 0)
        selectAndCentre(n - 1);
}

void TForm1::ac_StartExecute() {
    // Read again at the deferred start. Here an absent key counts as off.
    playAfterFileSelect_ =
        iniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 0) == 1;
    cb_Spectrum->setChecked(iniInt(SettingsKeys::kSettings, SettingsKeys::kShowSpectrum, 1) == 1);
    ShowSpectrumPanel();
    showEqualizerState(iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) == 1);
    GetAndSetEqualizer();
    setAcceptDrops(true);
    // Without a stored volume the slider starts at its maximum.
    slVolumeOut->setValue(
        iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, slVolumeOut->maximum()));
    fillEmptyDirectoryKeys();
    if (isVisible())
        ListView->setFocus();

    const QStringList args = QApplication::arguments();
    // pcount counts the arguments after the program name. Only the first one is opened.
    pcount = int(args.size()) - 1;
    store_->loadAtStart();

    // With no arguments, the first row is selected when a playlist with rows was loaded.
    if (pcount < 1) {
        if (!store_->currentPlaylist().isEmpty() && model_->count() > 0)
            selectAndCentre(0);
        cb_Vordergrund->setChecked(
            iniInt(SettingsKeys::kSettings, SettingsKeys::kBringToFront, 0) == 1);
        finishStart();
        return;
    }
    openParameterFile(QFileInfo(args.value(1)).absoluteFilePath());
}

void TForm1::openParameterFile(const QString& file) {
    const QFileInfo fi(file);
    // The suffix is lower-cased and prefixed with a dot, so "Song.MP3" gives ".mp3" for the lookup
    // in dattyp.
    const QString ext = QLatin1Char('.') + fi.suffix().toLower();
    if (!fi.isFile()) {
        // A file that is not there never becomes a dead row.
        if (dattyp().contains(ext, Qt::CaseInsensitive) || ext == QLatin1String(".vsk"))
            showMyMessageBox(missingFileMessage() + QLatin1Char('\n') + file);
        // A missing file of any type still ends the start normally.
        finishStart();
        return;
    }
    if (dattyp().contains(ext, Qt::CaseInsensitive)) {
        const QString folder = withTrailingSlash(fi.absolutePath());
        const QString name = fi.fileName();
        // f_inListBox gives the row already holding this path, or a negative value. A new row
        // takes the next number as its label: with 7 rows it is labelled "8" and i_index becomes
        // 7.
        i_index = model_->f_inListBox(folder + name);
        if (i_index < 0) {
            model_->append(rowForPath(folder + name, QString::number(model_->count() + 1)));
            i_index = model_->count() - 1;
        }
        selectAndCentre(i_index);
        if (playAfterFileSelect_)
            player_->f_PlayTitel();
    } else if (ext == QLatin1String(".vsk")) {
        // A .vsk file goes to the playlist store. This branch hides the busy window but skips
        // finishStart.
        store_->loadCommand(fi.absoluteFilePath());
        hideBusyWindow();
        return;
    }
    // Files with any other extension are neither added nor loaded; the start just finishes.
    finishStart();
}

void TForm1::finishStart() {
    updateRowCount();
    hideBusyWindow();
}

void TForm1::WndParams(const QString& path) {
    // An empty hand-over changes nothing, not even the window state.
    if (path.isEmpty())
        return;
    showNormal();
    StandardgroesseClick();
    TrayIcon1->hide();
    raise();
    activateWindow();
    // A hand-over only adds (or selects) the file and plays it; the rest of the running
    // state (the list, the volume, the options) stays as it is.
    openParameterFile(path);
}

// ---- busy window ----

Tstartform* TForm1::busyWindow(const QString& caption) {
    // startform_ is a QPointer, so it reads null once the busy window has been deleted, and a new
    // one is made.
    if (!startform_)
        startform_ = new Tstartform(this);
    startform_->setCaption(caption);
    startform_->show();
    return startform_;
}

Tstartform* TForm1::openBusyWindow() const {
    return startform_;
}

void TForm1::hideBusyWindow() {
    if (startform_)
        startform_->hide();
}

// ---- closing ----

void TForm1::ac_beenden() {
    // This flag makes closeEvent quit even when closing to the tray is switched on.
    BeendenClicked = true;
    close();
}

void TForm1::TrayIcon1Click() {
    show();
    StandardgroesseClick();
    TrayIcon1->hide();
}

void TForm1::closeEvent(QCloseEvent* e) {
    // Quitting saves the play position first, through Position_merken.
    if (iniInt(SettingsKeys::kSettings, SettingsKeys::kCloseToTray, 0) == 0 || BeendenClicked) {
        Position_merken();
        e->accept();
        QApplication::quit();
        return;
    }
    TrayIcon1->show();
    const int row = model_->selected();
    // With no selected row there is nothing to come back to, so the program quits instead of going
    // to the tray.
    if (row < 0) {
        e->accept();
        QApplication::quit();
        return;
    }
    // selectStartRow reads this stored row at the next start.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, row);
    e->ignore();
    showMinimized();
    // Without a system tray a hidden window could never be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The title line repaints at the new width.
    PB_Textanzeige->update();
}

void TForm1::doDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    saveFormSize();
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kShowSpectrum,
              cb_Spectrum->isChecked() ? 1 : 0);
    // The playlist name is taken from status panel 4, where FormCreate put the no-playlist text.
    const QString current = statusPanels_[4]->text().trimmed();
    setIniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, current);
    // The list position is reset and the column widths saved only for a named playlist that has
    // rows.
    if (model_->count() > 0 && !PlaylistStore::isNoPlaylist(current)) {
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kListPos, 0);
        ListView->saveColumnWidths();
    }
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kBringToFront,
              cb_Vordergrund->isChecked() ? 1 : 0);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, slVolumeOut->value());
    // Playback stops before BASS_Free releases the audio library.
    player_->stop();
    BASS_Free();
    // The backup below copies the database file, so its connection must be closed first.
    positions_->close();
    DeleteFiles(TempPath);
    SaveEinstellungen();
}
