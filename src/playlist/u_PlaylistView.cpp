/*
 * Ties the table to PlaylistModel and PlaylistEditor in both directions. The view's current row is
 * pushed into the model's selected row, the model's selectedChanged moves the view back, and the
 * selected rows are mirrored as the model's highlight flags. Keys and clicks become signals.
 * Paste, drops and drag moves are done by the editor, after which the view scrolls the affected
 * row to the centre. Column widths are kept in the settings file through loadColumnWidths and
 * saveColumnWidths.
 */
#include "playlist/u_PlaylistView.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

TPlaylistView::TPlaylistView(PlaylistModel* model, PlaylistEditor* editor, QWidget* parent)
    : QTableView(parent), model_(model), editor_(editor) {
    setObjectName(QStringLiteral("ListView"));
    setModel(model);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setWordWrap(false);
    verticalHeader()->hide();
    // Fixed row heights keep large lists cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels above the font's height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);
    // Same defaults as loadColumnWidths' fallbacks.
    setColumnWidth(0, 48);
    setColumnWidth(1, 300);
    setColumnWidth(2, 300);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TPlaylistView::syncHighlight);
    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& cur) { model_->setSelected(cur.isValid() ? cur.row() : -1); });
    // followModelSelection returns without change when the row is already current and selected,
    // which stops the two connections from feeding each other again.
    connect(model_, &PlaylistModel::selectedChanged, this, &TPlaylistView::followModelSelection);
    connect(model_, &PlaylistModel::countChanged, this, &TPlaylistView::fitNumberColumn);
}

void TPlaylistView::fitNumberColumn() {
    // An empty list leaves the width alone.
    const int last = model_->count() - 1;
    if (last < 0)
        return;
    // Numbers grow with the rows, so the last row's caption is the widest one there is.
    const int needed = sizeHintForIndex(model_->index(last, PlaylistModel::ColNumber)).width();
    // The column is only ever widened, so a wider width the user set stays.
    if (columnWidth(PlaylistModel::ColNumber) < needed)
        setColumnWidth(PlaylistModel::ColNumber, needed);
}

void TPlaylistView::followModelSelection(int row) {
    // Rows out of range, -1 included, leave the view's selection as it is.
    if (row < 0 || row >= model_->count()) {
        return;
    }
    if (currentIndex().row() == row && selectionModel()->isRowSelected(row, {}))
        return;
    // Replaces any multi-row selection with this one whole row.
    selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
}

void TPlaylistView::syncHighlight() {
    // Rebuilt on every change: all flags off, then one per selected row.
    model_->setAllHighlighted(false);
    for (const QModelIndex& i : selectionModel()->selectedRows())
        model_->setHighlighted(i.row(), true);
}

void TPlaylistView::SetCenterFocus(int row) {
    if (model_->isEmpty())
        return;
    // Clamped into the list: row 50 in a 10-row list centres row 9.
    row = std::clamp(row, 0, model_->count() - 1);
    scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void TPlaylistView::retranslate() {
    // The model's own signal makes every attached view read the captions again.
    emit model_->headerDataChanged(Qt::Horizontal, 0, 2);
}

void TPlaylistView::loadColumnWidths() {
    setColumnWidth(0, iniInt(SettingsKeys::kSettings, SettingsKeys::kColumn0, 48));
    setColumnWidth(1, iniInt(SettingsKeys::kSettings, SettingsKeys::kColumn1, 300));
    setColumnWidth(2, iniInt(SettingsKeys::kSettings, SettingsKeys::kColumn2, 300));
    // A stored width too narrow for the numbers is widened.
    fitNumberColumn();
}

void TPlaylistView::saveColumnWidths() const {
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kColumn0, columnWidth(0));
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kColumn1, columnWidth(1));
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kColumn2, columnWidth(2));
}

void TPlaylistView::pasteFromClipboard() {
    QClipboard* cb = QApplication::clipboard();
    const QStringList paths = PlaylistEditor::pathsFromMime(cb->mimeData());
    // When rows were appended, the first new row (start) is centred; otherwise the editor's row
    // is. A negative result scrolls nothing.
    const int start = model_->count();
    const int r = editor_->pasteFiles(paths);
    // Once its files are taken, the clipboard is emptied, so a second paste finds no paths.
    if (!paths.isEmpty())
        cb->clear();
    if (r >= 0)
        SetCenterFocus(model_->count() > start ? start : r);
}

bool TPlaylistView::copyTickedFilesToClipboard(const QString& tempFolder) {
    QMimeData* mime = editor_->copyTickedFiles(tempFolder);
    // A null result means nothing was copied; otherwise the clipboard takes ownership of mime.
    if (!mime)
        return false;
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

void TPlaylistView::copyTitleText() {
    QApplication::clipboard()->setText(editor_->titleText(model_->selected()));
}

void TPlaylistView::copyFolderText() {
    QApplication::clipboard()->setText(editor_->folderText(model_->selected()));
}

bool TPlaylistView::clipboardHasFiles() {
    return PlaylistEditor::mimeHasFiles(QApplication::clipboard()->mimeData());
}

void TPlaylistView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (model_->selected() >= 0)
            emit playRequested(model_->selected());
        return;
    case Qt::Key_Delete:
        emit removeRequested();
        return;
    case Qt::Key_F2:
        emit renameRequested();
        return;
    // Space adds the current row to the selection and keeps the rows already selected.
    case Qt::Key_Space:
        if (model_->selected() >= 0)
            selectionModel()->select(model_->index(model_->selected(), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    default:
        QTableView::keyPressEvent(e);
    }
}

void TPlaylistView::keyReleaseEvent(QKeyEvent* e) {
    QTableView::keyReleaseEvent(e);
    // The base class has already moved the current row, so selected() is the new row.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && model_->selected() >= 0)
        emit coverRequested(model_->selected());
}

void TPlaylistView::mousePressEvent(QMouseEvent* e) {
    // The base class runs first, so the click has updated the model's selected row before the
    // signal.
    QTableView::mousePressEvent(e);
    if (model_->selected() >= 0)
        emit coverRequested(model_->selected());
}

void TPlaylistView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (!model_->isEmpty() && model_->selected() >= 0)
        emit playRequested(model_->selected());
}

bool TPlaylistView::acceptsDrag(const QDropEvent* e) const {
    if (e->source() == this)
        return true;
    // Drags from other widgets of this program are refused; from outside only data that carries
    // files is taken.
    return !e->source() && PlaylistEditor::mimeHasFiles(e->mimeData());
}

void TPlaylistView::dragEnterEvent(QDragEnterEvent* e) {
    if (acceptsDrag(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TPlaylistView::dragMoveEvent(QDragMoveEvent* e) {
    if (!acceptsDrag(e)) {
        e->ignore();
        return;
    }
    QTableView::dragMoveEvent(e);
    e->acceptProposedAction();
}

void TPlaylistView::dropEvent(QDropEvent* e) {
    if (!acceptsDrag(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    if (e->source() == this) {
        QList<int> rows;
        for (const QModelIndex& i : selectionModel()->selectedRows())
            rows.append(i.row());
        // Rows are sorted ascending. dropRow is -1 when the drop lands below the last row, and it
        // is passed on as is.
        std::sort(rows.begin(), rows.end());
        const int dropRow = indexAt(e->position().toPoint()).row();
        editor_->dragMove(rows, dropRow);
        emit rowsReordered();
        return;
    }
    addDroppedFiles(PlaylistEditor::pathsFromMime(e->mimeData()));
}

void TPlaylistView::addDroppedFiles(const QStringList& paths) {
    // The editor adds the files and returns the row to centre.
    const int centre = editor_->dropFiles(paths);
    setFocus();
    SetCenterFocus(centre);
    emit rowsDropped(centre);
}

void TPlaylistView::startDrag(Qt::DropActions) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The drop handler moves the rows itself; the view must not remove anything afterwards.
    auto* drag = new QDrag(this);
    drag->setMimeData(model_->mimeData(rows));
    // exec blocks until the drop ends. Its result is not used.
    drag->exec(Qt::MoveAction);
}
