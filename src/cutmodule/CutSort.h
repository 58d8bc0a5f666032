// Renumbering the cuts of one title: the numbers in time order as the sort list shows them,
// assigning numbers from an arranged list, and renumbering 1, 2, ... in time order. Rows are
// addressed by their row id, so numbers can be swapped freely, and every change is one
// transaction: the list is renumbered completely or not at all.
#pragma once

#include "cutmodule/CutStore.h"

#include <QList>
#include <QString>

// "Schnitt-Nummer -> 3": the line of the sort list for cut number nr.
QString sortCaption(int nr);
// The number at the end of a caption (the prefix is removed ignoring letter case); -1 when
// the rest is no number.
int numberOfCaption(const QString& caption);

class CutSorter {
public:
    explicit CutSorter(SqliteDb& db) : db_(db) {}

    // The cut numbers of the title in time order (the list's lines, top to bottom).
    QList<int> FillList(const QString& path);
    // Gives the k-th cut in time order the k-th number of numbers. Refused (false, nothing
    // changed) when numbers is not an arrangement of the title's current numbers.
    bool btn_OKClick(const QString& path, const QList<int>& numbers);
    // Renumbers 1, 2, 3 ... in time order; equal starts keep their old order.
    bool orderByNumber(const QString& path);

    // Set when the last call was refused because the cuts had changed.
    bool stale() const { return stale_; }
    QString lastError() const { return error_; }

private:
    struct Row {
        int64_t rowid;
        int nr;
    };
    QList<Row> rows(const QString& path, bool byNumberToo);
    bool assign(const QList<Row>& rows, const QList<int>& numbers);

    SqliteDb& db_;
    QString error_;
    bool stale_ = false;
};
