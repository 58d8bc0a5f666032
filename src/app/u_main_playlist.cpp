// The playlist in the main window: the row model, its store and editing commands, the
// context menu with its enabling rules, and the file dialogs of the list commands.
#include "app/u_main.h"
#include "app/u_main_adapters.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "playback/PlayControl.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "playlist/u_OpenFolder.h"
#include "playlist/u_PlaylistUi.h"
#include "playlist/u_PlaylistView.h"
#include "playlist/u_move.h"
#include "widgets/u_startform.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>

namespace {

// Searches the children of root for an action with this object name and returns null when there is
// none, so callers can skip entries that a menu does not have.
QAction* entry(QObject* root, const char* name) {
    return root->findChild<QAction*>(QString::fromUtf8(name));
}

} // namespace

// The order of creation matters: the store receives the model and the UI, and the editor receives
// all three, each as a raw pointer to an object made on an earlier line.
void TForm1::createPlaylist() {
    model_ = std::make_unique<PlaylistModel>();
    // The load progress bar is made here so that the playlist's messages can use it; the
    // main panel places it under the list.
    progressBarLoad = new QProgressBar;
    progressBarLoad->setObjectName(QStringLiteral("progressBarLoad"));
    playlistUi_ = std::make_unique<MainPlaylistUi>(this, progressBarLoad);
    store_ = std::make_unique<PlaylistStore>(model_.get(), playlistUi_.get());
    editor_ = std::make_unique<PlaylistEditor>(model_.get(), store_.get(), playlistUi_.get());
    titleList_ = std::make_unique<MainTitleList>(this);
}

// Rows outside 0..count-1 are ignored, so editor results such as -1 can be passed straight in;
// with 5 rows, row 5 changes nothing.
void TForm1::selectAndCentre(int row) {
    if (row < 0 || row >= model_->count())
        return;
    model_->setSelected(row);
    ListView->SetCenterFocus(row);
}

void TForm1::updateRowCount() {
    // With 12 rows the label reads "/ 12".
    lbl_anzahl->setText(QStringLiteral("/ %1").arg(model_->count()));
}

// Connects the store, model and view signals, then the menu entries by object name; createPlaylist
// must already have run, because every handler dereferences model_, store_ or editor_.
void TForm1::wirePlaylistCommands() {
    // Panel 4 holds the store's status text, and the print command later reads it as the report
    // title.
    connect(store_.get(), &PlaylistStore::statusTextChanged, this,
            [this](const QString& t) { statusPanels_[4]->setText(t); });
    connect(model_.get(), &PlaylistModel::countChanged, this, [this] { updateRowCount(); });
    // The row is selected and centred before playback is asked to start.
    connect(ListView, &TPlaylistView::playRequested, this, [this](int row) {
        selectAndCentre(row);
        player_->f_PlayTitel();
    });
    connect(ListView, &TPlaylistView::removeRequested, this,
            [this] { selectAndCentre(editor_->removeTickedRows()); });
    connect(ListView, &TPlaylistView::renameRequested, this, &TForm1::renameSelectedRow);
    connect(ListView, &TPlaylistView::rowsDropped, this,
            [this](int row) { ListView->SetCenterFocus(row); });
    // A reorder by dragging is saved at once through the store.
    connect(ListView, &TPlaylistView::rowsReordered, this, [this] { store_->saveAfterMove(); });

    // Connects an entry only if an action with that name exists, so entries missing from the menus
    // are skipped without error.
    auto on = [this](const char* name, auto slot) {
        if (QAction* a = entry(this, name))
            connect(a, &QAction::triggered, this, slot);
    };
    on("Audiodateiladen1", [this] { ac_AudiodateiLadenExecute(); });
    on("Ordnerhinzufuegen1", [this] {
        // The folder dialog starts in the stored load folder, or in MusicDirectory if none is
        // stored; Cancel gives an empty string, and a chosen folder takes the same path as a
        // dropped one.
        const QString folder = QFileDialog::getExistingDirectory(
            this, tx(Tx::AddFolder),
            iniString(SettingsKeys::kDirectories, SettingsKeys::kLoadDir, MusicDirectory));
        if (!folder.isEmpty())
            ListView->addDroppedFiles({folder});
    });
    on("Playlisteladen1", [this] { ac_PlaylisteLadenExecute(); });
    on("Playlisteladen2", [this] { ac_PlaylisteLadenExecute(); });
    on("Playlistespeichern1", [this] { ac_PlaylisteSpeichernExecute(); });
    on("Playlistespeichern2", [this] { ac_PlaylisteSpeichernExecute(); });
    // Playback is stopped before the list is cleared.
    on("Listeleeren2", [this] {
        player_->stop();
        editor_->clearList();
        // Nothing plays and nothing is listed: no track number either.
        TrackLabel->setText(QStringLiteral("0"));
    });
    on("Listerwiederherstellen1", [this] { selectAndCentre(editor_->restoreList()); });
    on("Zeileentfernen1", [this] { selectAndCentre(editor_->removeTickedRows()); });
    on("verschieben2", [this] { moveTickedRows(); });
    on("alleauswählen", [this] { editor_->tickAll(true); });
    on("alleabwählen", [this] { editor_->tickAll(false); });
    on("Titeländern", [this] { renameSelectedRow(); });
    on("TitelLöschen", [this] { selectAndCentre(editor_->deleteTickedFiles()); });
    on("NummerierungimTitelentfernen1", [this] { editor_->removeNumbering(); });
    on("copyTitletext", [this] { ListView->copyTitleText(); });
    on("copyDirectorytexttomemory", [this] { ListView->copyFolderText(); });
    on("kopieren1", [this] { ListView->copyTickedFilesToClipboard(TempPath); });
    on("einfuegen", [this] { ListView->pasteFromClipboard(); });
    // The search flag is passed on; a negative row means nothing was inserted, and the search
    // state and menu entry then stay as they were.
    on("inAktuellePlaylisteEinfgen", [this] {
        const int row = store_->insertIntoCurrentPlaylist(editor_->DoSearchForTitle);
        if (row < 0)
            return;
        // The list shown is the playlist again, so the search is over.
        editor_->DoSearchForTitle = false;
        inAktuellePlaylisteEinfgen->setVisible(false);
        selectAndCentre(row);
    });
    // Does nothing unless a row is selected.
    on("zumVerzeichniswechseln1", [this] {
        if (model_->selected() >= 0)
            switchToFile(model_->row(model_->selected()).name,
                         model_->row(model_->selected()).folder);
    });
    on("zumAufnahmeverzeichniswechseln", [this] { openFolder(RecordDirectory); });
    on("Aufnahmeverzeichnisffnen1", [this] { openFolder(RecordDirectory); });
    on("zumKovertierungsVerzeichniswechseln1", [this] { openFolder(ConvertDirectory); });
    on("Konvertierungsverzeichnisffnen1", [this] { openFolder(ConvertDirectory); });
    // remember is false, so this dialog never overwrites the stored load folder.
    on("MusikSuchverzeichnisffnen1", [this] {
        openDialogAction(
            QStringLiteral("music-search-directory"),
            iniString(SettingsKeys::kDirectories, SettingsKeys::kMusicPath, GetMusicFolder()),
            false);
    });

    // After each search the insert entry is shown only while search results fill the list, and on
    // a hit the first row is selected.
    connect(edTitelsuche, &QLineEdit::returnPressed, this, [this] {
        const auto result = editor_->titleSearch(edTitelsuche->text(), MusicDirectory);
        inAktuellePlaylisteEinfgen->setVisible(editor_->DoSearchForTitle);
        if (result == PlaylistEditor::SearchResult::Found)
            selectAndCentre(0);
    });
}

// Gathers the state once, then sets the enabled state of each action that carries a positive
// integer tag; actions without one keep their state, and wirePrint narrows the print entry further
// when the menu opens.
void TForm1::updateListMenu() {
    PopupState s;
    s.converting = player_->converting;
    s.listEmpty = model_->isEmpty();
    s.anyTicked = model_->anyChecked();
    s.doSearchForTitle = editor_->DoSearchForTitle;
    s.clipboardHasFiles = TPlaylistView::clipboardHasFiles();
    for (QAction* a : listMenu_->actions()) {
        bool ok = false;
        const int tag = a->data().toInt(&ok);
        // toInt leaves ok false for data that is not a number, so such actions are skipped.
        if (ok && tag > 0)
            a->setEnabled(popupEntryEnabled(tag, s));
    }
    inAktuellePlaylisteEinfgen->setVisible(editor_->DoSearchForTitle);
}

void TForm1::ac_AudiodateiLadenExecute() {
    openDialogAction(tx(Tx::LoadAudioFile),
                     iniString(SettingsKeys::kDirectories, SettingsKeys::kLoadDir, MusicDirectory),
                     true);
}

// Builds the filter from the known types that start with a dot: ".mp3" and ".flac" give "Audio
// (*.mp3 *.flac)", while entries without a leading dot are left out.
void TForm1::openDialogAction(const QString& title, const QString& start, bool remember) {
    QStringList patterns;
    for (const QString& e : dattyp())
        if (e.startsWith(QLatin1Char('.')))
            patterns << QLatin1Char('*') + e;
    const QStringList files = QFileDialog::getOpenFileNames(
        this, title, start, QStringLiteral("Audio (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (files.isEmpty())
        return;
    // The folder of the first chosen file is stored as the next start folder.
    if (remember)
        setIniString(SettingsKeys::kDirectories, SettingsKeys::kLoadDir,
                     QFileInfo(files.first()).absolutePath());
    bool play = false;
    // The editor is told whether the setting to play after file selection equals 1; it returns the
    // row to select and sets play when playback should start.
    const int row = editor_->addChosenFiles(
        files, iniInt(SettingsKeys::kSettings, SettingsKeys::kPlayAfterFileSelect, 0) == 1, &play);
    selectAndCentre(row);
    if (play)
        player_->f_PlayTitel();
}

void TForm1::ac_PlaylisteLadenExecute() {
    const QString file = QFileDialog::getOpenFileName(this, tx(Tx::LoadPlaylistInList),
                                                      PlaylistPfad, PlaylistStore::dialogFilter());
    if (file.isEmpty())
        return;
    // The music goes on when the file turns out not to be a playlist.
    if (!store_->loadCommand(file))
        return;
    // Playback stops only after the load has succeeded, and a non-empty list then gets its first
    // row selected.
    player_->stop();
    if (model_->count() > 0)
        selectAndCentre(0);
}

void TForm1::ac_PlaylisteSpeichernExecute() {
    // An empty list is saved as a valid playlist without entries.
    const QString file = QFileDialog::getSaveFileName(
        this, tx(Tx::SavePlaylistInList), joinPath(PlaylistPfad, store_->suggestedSaveName()),
        PlaylistStore::dialogFilter());
    // ".vsk" is appended unless the name already ends with it in any case: "mix" becomes
    // "mix.vsk", and "Mix.VSK" stays as it is.
    if (!file.isEmpty())
        store_->saveAs(file.endsWith(QLatin1String(".vsk"), Qt::CaseInsensitive)
                           ? file
                           : file + QStringLiteral(".vsk"));
}

// Without ticked rows no dialog is shown; the dialog gets the row count, and if it is cancelled
// nothing moves.
void TForm1::moveTickedRows() {
    if (!model_->anyChecked())
        return;
    QString target;
    if (TfrmMove::ask(this, model_->count(), &target))
        selectAndCentre(editor_->moveTicked(target));
}

// The dialog starts with the title stem of the selected row; Cancel or blank input does nothing,
// and otherwise the trimmed stem is passed to the editor.
void TForm1::renameSelectedRow() {
    const int r = model_->selected();
    if (r < 0)
        return;
    bool ok = false;
    const QString stem =
        QInputDialog::getText(this, tx(Tx::RenameOnDisk).trimmed(), QString(), QLineEdit::Normal,
                              PlaylistEditor::titleStem(model_->row(r).name), &ok);
    if (ok && !stem.trimmed().isEmpty())
        editor_->renameSelected(stem.trimmed());
}
