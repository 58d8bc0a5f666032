// The editing commands of the playlist: rows entering (drop, paste, open dialog, folder
// scan, title search), leaving (remove, clear, delete files), moving, ticking, renaming and
// the texts and clipboard data the window hands on. Questions and messages go through
// IPlaylistUi; the window only shows them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;
class PlaylistModel;
class PlaylistStore;
class IPlaylistUi;

class PlaylistEditor {
public:
    PlaylistEditor(PlaylistModel* model, PlaylistStore* store, IPlaylistUi* ui);

    // Running number of rows found by a folder scan; reset by each paste or drop.
    int SR_Index = 0;
    // The list shows title-search results.
    bool DoSearchForTitle = false;

    // ---- rows entering ----
    // Dropped files and folders; returns the row to centre, or -1 when refused.
    int dropFiles(const QStringList& paths);
    // Pasted file list; returns the row to select and centre (-1 for an empty list).
    int pasteFiles(const QStringList& paths);
    // Files chosen in the open dialog. Returns the row to select; *play tells whether to play.
    int addChosenFiles(const QStringList& files, bool playAfterSelect, bool* play);
    // Appends the playable files below folder that are not in the list, numbered by SR_Index.
    void fillListView(const QString& folder, int start);

    enum class SearchResult { Declined, NothingFound, Found };
    SearchResult titleSearch(const QString& text, const QString& musicDirectory);
    static QString blankSearchQuestion(const QString& musicDirectory, int language);
    static QString blankSearchTitle(int language);
    // "Liste wiederherstellen": the row to select and centre afterwards, or -1.
    int restoreList();

    // ---- rows leaving ----
    // Removes the ticked rows; returns the row to select, or -1.
    int DeleteLine();
    // "Zeile(n) entfernen" with its question.
    int removeTickedRows();
    // "Liste leeren": the list and panel 4; the window clears covers, tags and labels.
    void clearList();
    static QString deleteFilesQuestion();
    // "Titel auf dem Computer löschen" (after the question); returns the row to select.
    int deleteTickedFiles();

    // ---- moving ----
    // The move dialog's rule for what may stand in its field.
    static QString moveFieldText(const QString& typed, int rowCount);
    // "verschieben" after OK with the dialog's text; returns the row to centre, or -1.
    int moveTicked(const QString& targetText);
    // Drag reorder: highlighted rows go before dropRow (-1: to the end).
    void dragMove(const QList<int>& rows, int dropRow);

    // ---- ticks ----
    void tickAll(bool on);

    // ---- names ----
    // The file name with every occurrence of its extension removed, trimmed.
    static QString titleStem(const QString& name);
    static QString renameQuestion(const QString& oldName, const QString& newStem);
    // Renames the file of row r to newStem + its extension. False when the file could not
    // be renamed; the row then keeps its old name.
    bool renameRow(int r, const QString& newStem);
    // F2 after the input box: confirms with renameQuestion, then renameRow.
    bool renameSelected(const QString& newStem);
    static QString numberingQuestion(int language);
    // Strips leading numbering from the ticked rows' names and files after the warning;
    // returns the number of renamed files.
    int removeNumbering();

    // ---- clipboard ----
    QString titleText(int r) const;
    QString folderText(int r) const;
    // Copies the ticked rows' files into the temporary folder and returns the clipboard data
    // naming the rows' own paths (caller owns it); nullptr when nothing is ticked.
    QMimeData* copyTickedFiles(const QString& tempFolder);
    static QMimeData* filesMimeData(const QStringList& paths);
    // The local paths of a clipboard or drop (text/uri-list or x-special/gnome-copied-files).
    static QStringList pathsFromMime(const QMimeData* mime);
    static bool mimeHasFiles(const QMimeData* mime);

    // Adds rows in batches so the view updates once per batch.
    class Batch;

private:
    // Follows a rename in the current playlist file; a read error clears panel 4.
    void renameInPlaylist(const QString& playlist, const QString& oldName, const QString& newName);

    PlaylistModel* model_;
    PlaylistStore* store_;
    IPlaylistUi* ui_;
};

// The context menu's enabling rule for the entry with this tag.
struct PopupState {
    bool converting = false;
    bool listEmpty = true;
    bool anyTicked = false;
    bool doSearchForTitle = false;
    bool clipboardHasFiles = false;
};
bool popupEntryEnabled(int tag, const PopupState& s);

// The external file manager ("totcmdexists" = 1 and its program exists), started with the
// file or folder as its argument; an empty program means the desktop's file manager.
struct FileManagerCall {
    QString program;
    QStringList args;
};
FileManagerCall externalFileManagerCall(const QString& target);
