/*
 * Holds the playlist rows for a three-column table view, with a hash from each path to the first
 * row holding it so duplicate checks need no scan of the rows. Rows change through insertRows,
 * removeRowsAt, moveBlock, clear and setName, and each of these bumps version_. Removals, moves
 * and renames mark the hash stale, and the next lookup rebuilds it. Appends to a non-empty list
 * extend the hash in place, while a list filled from empty stays unindexed until someone asks. A
 * scan can reserve paths with claimPath and then add its rows through appendClaimed, which trusts
 * those claims only if version_ has not moved since. The selected row follows removals and moves
 * and is announced through selectedChanged.
 */
#include "playlist/PlaylistModel.h"

#include "base/Texts.h"

#include <algorithm>

// With no "/" lastIndexOf gives -1, so folder is empty and name is the whole path. For
// "a/b/c.mp3", sep is 3, giving folder "a/b/" and name "c.mp3".
PlaylistRow rowForPath(const QString& path, const QString& caption) {
    PlaylistRow r;
    const int sep = path.lastIndexOf(QLatin1Char('/'));
    r.folder = path.left(sep + 1);
    r.name = path.mid(sep + 1);
    r.caption = caption;
    return r;
}

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractTableModel(parent) {}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, and a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const PlaylistRow& r = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ColNumber:
            return r.caption;
        case ColName:
            return r.name;
        case ColFolder:
            return r.folder;
        }
    }
    // Only the number column carries a tick box, matching the checkable flag given in flags().
    if (role == Qt::CheckStateRole && index.column() == ColNumber)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool PlaylistModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != ColNumber)
        return false;
    // Any value other than Qt::Checked unticks the row. It returns true even when the state is
    // unchanged, in which case setChecked emits nothing.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == ColNumber)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const Tx ids[3] = {Tx::NumberColumn, Tx::TitleColumn, Tx::FolderColumn};
    // Sections outside 0..2 give an empty QVariant rather than indexing past ids.
    return section >= 0 && section < 3 ? tx(ids[section]) : QVariant();
}

Qt::DropActions PlaylistModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

// It is const because firstRow_ and indexValid_ are a mutable cache filled from const lookups.
void PlaylistModel::rebuildIndex() const {
    firstRow_.clear();
    firstRow_.reserve(rows_.size());
    // From the last row up, so the first row holding a path is the one that stays.
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        firstRow_.insert(rows_[i].path(), i);
    indexValid_ = true;
}

// A stale index is left for the next lookup to rebuild. Otherwise only paths not yet present are
// added, so an earlier row keeps its place as the first holder.
void PlaylistModel::indexAppended(int first) {
    if (!indexValid_)
        return;
    for (int i = first; i < rows_.size(); ++i) {
        const QString p = rows_[i].path();
        if (!firstRow_.contains(p))
            firstRow_.insert(p, i);
    }
}

bool PlaylistModel::containsPath(const QString& path) const {
    if (!indexValid_)
        rebuildIndex();
    return firstRow_.contains(path);
}

// The key is trimmed and stripped of every double quote: ' "C:/a b.mp3" ' becomes 'C:/a b.mp3'.
// Row paths are not trimmed, so a stored path that begins or ends with a blank is not found this
// way.
int PlaylistModel::f_inListBox(const QString& path) const {
    QString p = path.trimmed();
    p.remove(QLatin1Char('"'));
    if (!indexValid_)
        rebuildIndex();
    return firstRow_.value(p, -1);
}

void PlaylistModel::append(const PlaylistRow& row) {
    append(QList<PlaylistRow>{row});
}

// Rows are inserted at the end: with 5 rows and 3 new ones the view is told about rows 5..7. An
// empty list takes over the incoming storage whole. Both callers return early on an empty batch,
// so first..first+n-1 is never an empty range.
void PlaylistModel::insertRows(QList<PlaylistRow>&& rows) {
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (rows_.isEmpty())
        rows_ = std::move(rows);
    else
        rows_.append(std::move(rows));
    endInsertRows();
    ++version_;
}

void PlaylistModel::append(const QList<PlaylistRow>& rows) {
    // Copies the list and hands it to the move overload, so all appends share one path.
    append(QList<PlaylistRow>(rows));
}

void PlaylistModel::append(QList<PlaylistRow>&& rows) {
    if (rows.isEmpty())
        return;
    const int first = count();
    insertRows(std::move(rows));
    // A list filled from empty (a loaded playlist) is indexed when first asked, which may be
    // never; rows added to a list keep its index current.
    if (first == 0)
        indexValid_ = false;
    else
        indexAppended(first);
    emit countChanged(count());
}

void PlaylistModel::reserveIndex(int paths) {
    if (indexValid_)
        firstRow_.reserve(paths);
}

// The row number is recorded before that row exists. Callers must add those rows with
// appendClaimed before anything else changes the list. A path already held by a row or by an
// earlier claim returns false.
bool PlaylistModel::claimPath(const QString& path, int row) {
    if (!indexValid_)
        rebuildIndex();
    const auto it = firstRow_.constFind(path);
    if (it != firstRow_.constEnd())
        return false;
    firstRow_.insert(path, row);
    return true;
}

void PlaylistModel::appendClaimed(QList<PlaylistRow>&& rows, int claimedAt) {
    if (rows.isEmpty())
        return;
    // A changed version_ means rows were inserted, removed or moved after the claims, so the
    // recorded row numbers may be wrong and the index is dropped for a rebuild. Otherwise the
    // claims already cover these rows, and no indexing is done.
    if (claimedAt != version_)
        indexValid_ = false;
    insertRows(std::move(rows));
    emit countChanged(count());
}

void PlaylistModel::clear() {
    // version_ changes first so that claims taken before the clear count as stale. An empty hash
    // is a valid index for an empty list.
    ++version_;
    beginResetModel();
    rows_.clear();
    firstRow_.clear();
    indexValid_ = true;
    endResetModel();
    setSelected(-1);
    emit countChanged(0);
}

// Indexes are sorted and deduplicated, then removed as runs from the end. Example: {7,2,3,9,8}
// becomes {2,3,7,8,9} and is removed as 7..9 and then 2..3. A selected row 5 shifts by 2 to 3,
// while a selected row 8 is removed and the selection becomes -1. A run reaching outside the list
// is left out whole.
void PlaylistModel::removeRowsAt(QList<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.isEmpty())
        return;
    const int oldSelected = selected_;
    int selectedShift = 0;
    bool selectedRemoved = false;
    // Contiguous runs from the end, so earlier indexes stay valid.
    int i = int(indexes.size()) - 1;
    while (i >= 0) {
        int j = i;
        while (j > 0 && indexes[j - 1] == indexes[j] - 1)
            --j;
        const int from = indexes[j], to = indexes[i];
        if (from < 0 || to >= rows_.size()) {
            i = j - 1;
            continue;
        }
        beginRemoveRows({}, from, to);
        rows_.remove(from, to - from + 1);
        endRemoveRows();
        if (oldSelected >= from && oldSelected <= to)
            selectedRemoved = true;
        else if (oldSelected > to)
            selectedShift += to - from + 1;
        i = j - 1;
    }
    // The index goes stale and version_ changes whenever at least one index was given, even if
    // every run was skipped.
    indexValid_ = false;
    ++version_;
    selected_ = selectedRemoved ? -1 : oldSelected - selectedShift;
    if (selected_ != oldSelected)
        emit selectedChanged(selected_);
    emit countChanged(count());
}

// target counts positions in the list without the moved rows. Example with rows r0..r4, indexes
// {1,3} and target 0: block [r1,r3], rest [r0,r2,r4], result [r1,r3,r0,r2,r4]. A selected r2 (rest
// position 1, not below target 0) ends at 1+2=3. Indexes outside the list are ignored. The view
// gets a full reset, and selectedChanged is emitted even when the selection is unchanged.
void PlaylistModel::moveBlock(const QList<int>& indexes, int target) {
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty())
        return;
    QList<bool> moving(rows_.size(), false);
    for (int i : sorted)
        if (i >= 0 && i < rows_.size())
            moving[i] = true;
    QList<PlaylistRow> block, rest;
    int selBlock = -1, selRest = -1;
    for (int i = 0; i < rows_.size(); ++i) {
        if (moving[i]) {
            if (i == selected_)
                selBlock = int(block.size());
            block.append(rows_[i]);
        } else {
            if (i == selected_)
                selRest = int(rest.size());
            rest.append(rows_[i]);
        }
    }
    target = std::clamp(target, 0, int(rest.size()));
    beginResetModel();
    rows_ = rest.mid(0, target) + block + rest.mid(target);
    endResetModel();
    indexValid_ = false;
    ++version_;
    if (selBlock >= 0)
        selected_ = target + selBlock;
    else if (selRest >= 0)
        selected_ = selRest < target ? selRest : selRest + int(block.size());
    emit selectedChanged(selected_);
}

// Captions become 1..n in row order, and only the number column is refreshed.
void PlaylistModel::renumber() {
    for (int i = 0; i < rows_.size(); ++i)
        rows_[i].caption = QString::number(i + 1);
    if (!rows_.isEmpty())
        emit dataChanged(index(0, ColNumber), index(count() - 1, ColNumber));
}

// A new name changes the row's path, so the index goes stale. Caption, tick and highlight changes
// leave the path and the index alone.
void PlaylistModel::setName(int i, const QString& name) {
    rows_[i].name = name;
    indexValid_ = false;
    ++version_;
    emit dataChanged(index(i, ColName), index(i, ColName));
}

void PlaylistModel::setCaption(int i, const QString& caption) {
    rows_[i].caption = caption;
    emit dataChanged(index(i, ColNumber), index(i, ColNumber));
}

void PlaylistModel::setChecked(int i, bool on) {
    if (rows_[i].checked == on)
        return;
    rows_[i].checked = on;
    emit dataChanged(index(i, ColNumber), index(i, ColNumber), {Qt::CheckStateRole});
}

void PlaylistModel::setAllChecked(bool on) {
    for (PlaylistRow& r : rows_)
        r.checked = on;
    if (!rows_.isEmpty())
        emit dataChanged(index(0, ColNumber), index(count() - 1, ColNumber), {Qt::CheckStateRole});
}

// No signal is sent because data() never shows the highlight.
void PlaylistModel::setHighlighted(int i, bool on) {
    rows_[i].highlighted = on;
}

void PlaylistModel::setAllHighlighted(bool on) {
    for (PlaylistRow& r : rows_)
        r.highlighted = on;
}

QList<int> PlaylistModel::checkedRows() const {
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].checked)
            out.append(i);
    return out;
}

QList<int> PlaylistModel::highlightedRows() const {
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].highlighted)
            out.append(i);
    return out;
}

bool PlaylistModel::anyChecked() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const PlaylistRow& r) { return r.checked; });
}

// Any value outside -1..count()-1 becomes -1, and the signal fires only on a real change.
void PlaylistModel::setSelected(int i) {
    if (i < -1 || i >= count())
        i = -1;
    if (i == selected_)
        return;
    selected_ = i;
    emit selectedChanged(i);
}
