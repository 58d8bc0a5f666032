// The playlist rows: number caption, file name, folder, tick and highlight, with a path
// index so that "is this title already in the list" does not walk every row.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

struct PlaylistRow {
    QString caption; // the row number as shown, not always the row index
    QString name;    // file name with extension
    QString folder;  // folder with trailing "/"
    bool checked = false;
    bool highlighted = false;

    // Folder followed by name, exactly as the file system has them (names may really begin
    // or end with blanks).
    QString path() const { return folder + name; }
};
// Lists of rows grow and shift by moving their memory, not by moving row after row.
Q_DECLARE_TYPEINFO(PlaylistRow, Q_RELOCATABLE_TYPE);

// Splits a full path at its last "/" into a row (folder keeps the separator).
PlaylistRow rowForPath(const QString& path, const QString& caption);

class PlaylistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber = 0, ColName = 1, ColFolder = 2 };

    explicit PlaylistModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::DropActions supportedDropActions() const override;

    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const PlaylistRow& row(int i) const { return rows_[i]; }
    const QList<PlaylistRow>& rows() const { return rows_; }
    QString path(int i) const { return rows_[i].path(); }

    // First row whose path equals path (trimmed, double quotes removed), else -1.
    int f_inListBox(const QString& path) const;
    // The same test for a path already in row form, without the cleaning.
    bool containsPath(const QString& path) const;

    // Appending in batches gives the view one update per batch, not one per row.
    void append(const PlaylistRow& row);
    void append(const QList<PlaylistRow>& rows);
    void append(QList<PlaylistRow>&& rows);
    // For rows about to be appended: records path as held by row unless a row holds it
    // already (false then). Rows added this way go in with appendClaimed, which skips the
    // indexing, so a scan hashes each path once.
    bool claimPath(const QString& path, int row);
    // claimedAt: structureVersion() when the first of these rows was claimed. When the list
    // changed since (a nested drop, a clear), the claims are stale and the index is rebuilt.
    void appendClaimed(QList<PlaylistRow>&& rows, int claimedAt);
    // Room in the duplicate index for this many paths, before a large scan claims them.
    void reserveIndex(int paths);
    // Changes with every insertion, removal, move or rename.
    int structureVersion() const { return version_; }
    void clear();
    void removeRowsAt(QList<int> indexes);
    // Moves rows (any order) as one block so that they start at final index target,
    // keeping their order; target is clamped to the list.
    void moveBlock(const QList<int>& indexes, int target);
    void renumber();

    void setName(int i, const QString& name);
    void setCaption(int i, const QString& caption);
    void setChecked(int i, bool on);
    void setAllChecked(bool on);
    void setHighlighted(int i, bool on);
    void setAllHighlighted(bool on);
    QList<int> checkedRows() const;
    QList<int> highlightedRows() const;
    bool anyChecked() const;

    // The selected row (current title), -1 when none.
    int selected() const { return selected_; }
    void setSelected(int i);

signals:
    void selectedChanged(int row);
    void countChanged(int count);

private:
    void rebuildIndex() const;
    void indexAppended(int first);
    void insertRows(QList<PlaylistRow>&& rows);

    QList<PlaylistRow> rows_;
    int selected_ = -1;
    // path -> first row holding it; rebuilt lazily after rows leave or move.
    mutable QHash<QString, int> firstRow_;
    mutable bool indexValid_ = true;
    int version_ = 0;
};
