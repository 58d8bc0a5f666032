/*
 * Reads and rewrites the cut numbers of one title in the cut table, addressing rows by their
 * SQLite rowid. rows fetches rowid and number in start order, optionally ordered by number as
 * well. btn_OKClick and orderByNumber both pair that time-ordered list with a list of numbers and
 * pass them to assign, which updates every row inside one immediate transaction. btn_OKClick first
 * checks that the given numbers are an arrangement of the stored ones and sets the stale flag when
 * they are not.
 */
#include "cutmodule/CutSort.h"

#include "base/Texts.h"

#include <algorithm>

using namespace CutTable;

QString sortCaption(int nr) {
    return tx(Tx::CutNumberColumn) + QStringLiteral(" -> ") + QString::number(nr);
}

int numberOfCaption(const QString& caption) {
    QString rest = caption;
    // Removes every occurrence of the prefix, so sortCaption(3) parses back to 3, while any
    // leftover text makes toInt fail and gives -1.
    rest.remove(tx(Tx::CutNumberColumn) + QStringLiteral(" -> "), Qt::CaseInsensitive);
    bool ok = false;
    const int nr = rest.trimmed().toInt(&ok);
    return ok ? nr : -1;
}

QList<CutSorter::Row> CutSorter::rows(const QString& path, bool byNumberToo) {
    QList<Row> out;
    error_.clear();
    // The row id breaks ties of equal starts the same way for the list and for OK.
    const QString order = byNumberToo ? QStringLiteral("%1, %2, rowid").arg(kCutStart, kCutNr)
                                      : QStringLiteral("%1, rowid").arg(kCutStart);
    // Only table and column names are spliced into the text; the title itself is bound as ?1.
    SqliteStatement q(db_, QStringLiteral("select rowid, %1 from %2 where %3 = ?1 order by %4")
                               .arg(kCutNr, kTable, kTitel, order)
                               .toUtf8()
                               .constData());
    if (!q.ok()) {
        error_ = db_.lastError();
        return out;
    }
    q.bind(1, path);
    while (q.next())
        out.append({q.int64At(0), int(q.int64At(1))});
    return out;
}

QList<int> CutSorter::FillList(const QString& path) {
    QList<int> numbers;
    for (const Row& r : rows(path, false))
        numbers.append(r.nr);
    return numbers;
}

bool CutSorter::assign(const QList<Row>& rows, const QList<int>& numbers) {
    // BEGIN IMMEDIATE takes the write lock before the first update, and any failed update or
    // commit rolls back every earlier one. numbers must have at least as many entries as rows.
    if (!db_.exec("BEGIN IMMEDIATE")) {
        error_ = db_.lastError();
        return false;
    }
    for (int i = 0; i < rows.size(); ++i) {
        SqliteStatement u(db_, QStringLiteral("update %1 set %2 = ?1 where rowid = ?2")
                                   .arg(kTable, kCutNr)
                                   .toUtf8()
                                   .constData());
        u.bind(1, int64_t(numbers[i]));
        u.bind(2, rows[i].rowid);
        if (!u.run()) {
            error_ = db_.lastError();
            db_.exec("ROLLBACK");
            return false;
        }
    }
    if (!db_.exec("COMMIT")) {
        error_ = db_.lastError();
        db_.exec("ROLLBACK");
        return false;
    }
    return true;
}

bool CutSorter::btn_OKClick(const QString& path, const QList<int>& numbers) {
    stale_ = false;
    const QList<Row> now = rows(path, false);
    if (!error_.isEmpty())
        return false;
    QList<int> have, given = numbers;
    for (const Row& r : now)
        have.append(r.nr);
    // Both lists are compared sorted, as multisets: stored {1,2,3} accepts {3,1,2} but marks
    // {1,2,4} or {1,2} as stale.
    std::sort(have.begin(), have.end());
    std::sort(given.begin(), given.end());
    // A cut saved or deleted since the list was filled: the list no longer fits.
    if (have != given) {
        stale_ = true;
        return false;
    }
    return assign(now, numbers);
}

bool CutSorter::orderByNumber(const QString& path) {
    stale_ = false;
    const QList<Row> now = rows(path, true);
    if (!error_.isEmpty())
        return false;
    QList<int> numbers;
    // With ties in start broken by the old number and then by rowid, the k-th row in time order
    // gets number k.
    for (int i = 0; i < now.size(); ++i)
        numbers.append(i + 1);
    return assign(now, numbers);
}
