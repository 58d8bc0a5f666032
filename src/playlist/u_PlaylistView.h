// The playlist view: a table with grid lines, whole-row selection and tick boxes over the
// row model; drops from file managers add files, drags inside the list reorder rows.
#pragma once

#include <QTableView>

class PlaylistModel;
class PlaylistEditor;

class TPlaylistView : public QTableView {
    Q_OBJECT
public:
    TPlaylistView(PlaylistModel* model, PlaylistEditor* editor, QWidget* parent = nullptr);

    PlaylistModel* playlist() const { return model_; }
    // Scrolls so that the row lies in the middle of the view (nothing for an empty list).
    void SetCenterFocus(int row);
    // Files and folders from outside (a drop anywhere on the window, a chosen folder): added
    // as a drop on the list adds them.
    void addDroppedFiles(const QStringList& paths);
    // Column captions in the current language.
    void retranslate();
    // Column widths from and to "col0", "col1", "col2".
    void loadColumnWidths();
    void saveColumnWidths() const;

    // Clipboard commands of the context menu.
    void pasteFromClipboard();
    bool copyTickedFilesToClipboard(const QString& tempFolder);
    void copyTitleText();
    void copyFolderText();
    static bool clipboardHasFiles();

signals:
    void playRequested(int row);     // Enter, double click
    void removeRequested();          // Delete
    void renameRequested();          // F2
    void coverRequested(int row);    // click, Up/Down released
    void rowsDropped(int centreRow); // after a drop from outside
    void rowsReordered();            // after a drag inside the list

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void syncHighlight();
    void followModelSelection(int row);
    bool acceptsDrag(const QDropEvent* e) const;
    // Widens the number column when its widest number would be cut off.
    void fitNumberColumn();

    PlaylistModel* model_;
    PlaylistEditor* editor_;
};
