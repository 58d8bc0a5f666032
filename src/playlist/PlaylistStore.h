// The current playlist (shown in status panel 4 and remembered in "current_playlist")
// and the commands that read and write playlist files into the row model.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class PlaylistModel;
class IPlaylistUi;

class PlaylistStore : public QObject {
    Q_OBJECT
public:
    PlaylistStore(PlaylistModel* model, IPlaylistUi* ui, QObject* parent = nullptr);

    // The load switch; false makes ListeLaden do nothing. Read from "loadlastplaylist".
    bool loadLastPlaylist = true;
    void readLoadSwitch();

    // Status panel 4: a playlist path, or "keine Playliste vorhanden".
    QString statusText() const { return status_; }
    void setStatusText(const QString& text);
    // Panel 4 after a save or load: the path trimmed, two spaces when blank.
    void setStatusPath(const QString& path);
    void setNoPlaylist();
    // The playlist named by panel 4, empty when it names none.
    QString currentPlaylist() const;
    // Blank, or the "no playlist" text of either language.
    static bool isNoPlaylist(const QString& text);

    QStringList paths() const;

    // Reads path into the list; true when it was accepted.
    bool ListeLaden(const QString& path);
    // Writes the list to path; false with a message on a write failure.
    bool Listespeichern(const QString& path);
    // "Playliste speichern" after the dialog: panel 4 = path, then write.
    bool saveAs(const QString& path);
    // "Playliste laden" after the dialog.
    bool loadCommand(const QString& path);
    // Reload at start from "current_playlist" (nothing with "loadlastplaylist" = 0).
    bool loadAtStart();
    // After a move or drag reorder: write to the current playlist when it lies directly in
    // the playlist folder.
    bool saveAfterMove();
    // After deleting files: rewrite the current playlist when panel 4 names the file of
    // "current_playlist".
    bool saveAfterDelete();
    // "in aktuelle Playliste einfügen": appends the ticked rows to the current playlist file
    // and reloads it. Returns the row to select and centre, or -1.
    int insertIntoCurrentPlaylist(bool doSearchForTitle);

    // Suggested file name of the save dialog.
    QString suggestedSaveName() const;
    // Filter of the playlist dialogs.
    static QString dialogFilter();

signals:
    void statusTextChanged(const QString& text);

private:
    PlaylistModel* model_;
    IPlaylistUi* ui_;
    QString status_;
};
