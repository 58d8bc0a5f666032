/*
 * Keeps the cut lists in SQLite and checks new ranges against them. CutStore runs one statement
 * per call, builds its SQL from the CutTable names and binds the title and values. When a
 * statement fails it stores the database's last error, and the call then returns false, 0, -1 or
 * an empty result. CutSlots is the in-memory mirror filled from cut lists such as CutStore::cuts
 * returns. checkCut uses its CanSetCut to decide whether a range may be saved, giving either the
 * number to store or a translated message naming the colliding cut or the bad range.
 */
#include "cutmodule/CutStore.h"

#include "base/Texts.h"

#include <sqlite3.h>

using namespace CutTable;

namespace {

QByteArray sql(const QString& text) {
    return text.toUtf8();
}

StoredCut rowCut(const SqliteStatement& q) {
    // The column order must be number, start, stop, as in every select that feeds this.
    return {int(q.int64At(0)), q.int64At(1), q.int64At(2)};
}

} // namespace

QString f_createCutlistStr() {
    // The schema has no key, so writeCutlist's lookup, not the table, keeps one row per title and
    // number.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kTable + QStringLiteral(" (") + kTitel +
           QStringLiteral(" TEXT NOT NULL,") + kCutNr + QStringLiteral(" INTEGER NOT NULL,") +
           kCutStart + QStringLiteral(" BIGINT,") + kCutStop + QStringLiteral(" BIGINT)");
}

// ---- CutSlots ----

void CutSlots::clear() {
    slots_.fill(StoredCut{});
}

int CutSlots::fill(const QList<StoredCut>& cuts) {
    clear();
    // Slot 0 stays unused. With 12 cuts, slots 1 to 10 take the first ten in list order and the
    // call returns 2.
    const int n = std::min<int>(int(cuts.size()), maxCuts);
    for (int k = 0; k < n; ++k)
        slots_[size_t(k + 1)] = cuts[k];
    return int(cuts.size()) - n;
}

// Returns 0 for an unknown number, which is never a valid slot.
int CutSlots::slotOf(int nr) const {
    for (int i = 1; i <= maxCuts; ++i)
        if (!isEmpty(i) && slots_[size_t(i)].nr == nr)
            return i;
    return 0;
}

bool CutSlots::CanSetCut(int64_t newStart, int64_t newStop, int skipNr, int* conflictSlot) const {
    *conflictSlot = 0;
    // A zero-length range (start equal to stop) passes this test; only a negative bound or a
    // reversed range is refused.
    if (newStart < 0 || newStop < 0 || newStart > newStop)
        return false;
    for (int i = 1; i <= maxCuts; ++i) {
        const StoredCut& c = slots_[size_t(i)];
        // Skipped by number, not slot: with gaps in the numbering slot k is not cut k.
        if (isEmpty(i) || (skipNr > 0 && c.nr == skipNr))
            continue;
        // Ends are inclusive: a new range 100..200 collides with a stored 200..300.
        if (Overlaps(newStart, newStop, c.start, c.stop)) {
            *conflictSlot = i;
            return false;
        }
    }
    return true;
}

SaveCheck checkCut(const CutSlots& stored, int64_t start, int64_t stop, int cutnr, bool newCut,
                   bool selectedPlay) {
    SaveCheck r;
    int slot = 0;
    bool ok = true;
    // A new cut is compared with every stored cut (skipNr 0), while an edited one skips its own
    // number; with neither flag, ok stays true and cutnr is accepted unchecked.
    if (newCut)
        ok = stored.CanSetCut(start, stop, 0, &slot);
    else if (selectedPlay)
        ok = stored.CanSetCut(start, stop, cutnr, &slot);
    if (ok) {
        r.cutnr = cutnr;
        return r;
    }
    // Slot 0 here means CanSetCut refused the range itself rather than a collision.
    if (slot >= 1 && slot <= maxCuts) {
        const StoredCut& c = stored.slot(slot);
        r.message = tx(Tx::CutCollision).arg(c.nr).arg(c.start).arg(c.stop);
    } else {
        r.message = tx(Tx::CutRangeInvalid).arg(start).arg(stop);
    }
    return r;
}

// ---- CutStore ----

bool CutStore::fail() {
    error_ = db_.lastError();
    return false;
}

bool CutStore::CreateTable() {
    error_.clear();
    // fail() records the error and returns false, so the || turns a failed exec into false with
    // lastError set.
    return db_.exec(sql(f_createCutlistStr()).constData()) || fail();
}

int CutStore::f_GetMaxCutNr(const QString& path) {
    SqliteStatement q(db_, sql(QStringLiteral("select max(%1) as maxnr from %2 where %3 = ?1")
                                   .arg(kCutNr, kTable, kTitel))
                               .constData());
    q.bind(1, path);
    if (!q.ok()) {
        fail();
        return 0;
    }
    // A title without rows gives one row holding NULL, which reads as 0.
    return q.next() ? int(q.int64At(0)) : 0;
}

QList<StoredCut> CutStore::cuts(const QString& path) {
    QList<StoredCut> out;
    SqliteStatement q(db_, sql(QStringLiteral("select %1, %2, %3 from %4 where %5 = ?1 order by "
                                              "%1, %2 asc")
                                   .arg(kCutNr, kCutStart, kCutStop, kTable, kTitel))
                               .constData());
    if (!q.ok()) {
        fail();
        return out;
    }
    q.bind(1, path);
    while (q.next())
        out.append(rowCut(q));
    return out;
}

int CutStore::cutCount(const QString& path) {
    SqliteStatement q(
        db_, sql(QStringLiteral("select count(*) as cnt from %1 where %2 = ?1").arg(kTable, kTitel))
                 .constData());
    if (!q.ok()) {
        fail();
        return 0;
    }
    q.bind(1, path);
    return q.next() ? int(q.int64At(0)) : 0;
}

// Looks up the title and number first, then either updates the start and stop of that row or
// inserts a new one. The update's WHERE reuses ?1 and ?2, so title and number never change.
bool CutStore::writeCutlist(const QString& path, int cutnr, int64_t start, int64_t stop) {
    error_.clear();
    SqliteStatement find(db_, sql(QStringLiteral("select %1 from %2 where %3 = ?1 and %1 = ?2")
                                      .arg(kCutNr, kTable, kTitel))
                                  .constData());
    if (!find.ok())
        return fail();
    find.bind(1, path);
    find.bind(2, int64_t(cutnr));
    const bool exists = find.next();
    const QString text =
        exists ? QStringLiteral("update %1 set %2 = ?1, %3 = ?2, %4 = ?3, %5 = ?4 where %2 = ?1 "
                                "and %3 = ?2")
                     .arg(kTable, kTitel, kCutNr, kCutStart, kCutStop)
               : QStringLiteral("insert into %1 (%2,%3,%4,%5) values (?1,?2,?3,?4)")
                     .arg(kTable, kTitel, kCutNr, kCutStart, kCutStop);
    SqliteStatement write(db_, sql(text).constData());
    write.bind(1, path);
    write.bind(2, int64_t(cutnr));
    write.bind(3, start);
    write.bind(4, stop);
    return write.run() || fail();
}

bool CutStore::deleteCut(const QString& path, int nr) {
    // Creating the table first means deleting from a fresh database finds an empty table instead
    // of failing.
    if (!CreateTable())
        return false;
    SqliteStatement q(
        db_,
        sql(QStringLiteral("delete from %1 where %2 = ?1 and %3 = ?2").arg(kTable, kTitel, kCutNr))
            .constData());
    q.bind(1, path);
    q.bind(2, int64_t(nr));
    return q.run() || fail();
}

int CutStore::deleteAllCuts(const QString& path) {
    error_.clear();
    SqliteStatement q(
        db_, sql(QStringLiteral("delete from %1 where %2 = ?1").arg(kTable, kTitel)).constData());
    q.bind(1, path);
    if (!q.run()) {
        fail();
        return -1;
    }
    // sqlite3_changes counts the rows changed by the connection's most recent statement, which is
    // this delete.
    return sqlite3_changes(db_.handle());
}

std::optional<StoredCut> CutStore::cutAtColumn(const QString& path, int64_t x, int64_t bpp) {
    if (bpp <= 0)
        return std::nullopt;
    // Storage order, as the strip has always picked: the first covering row wins.
    SqliteStatement q(db_, sql(QStringLiteral("select %1, %2, %3 from %4 where %5 = ?1")
                                   .arg(kCutNr, kCutStart, kCutStop, kTable, kTitel))
                               .constData());
    if (!q.ok()) {
        fail();
        return std::nullopt;
    }
    q.bind(1, path);
    while (q.next()) {
        const StoredCut c = rowCut(q);
        // Integer division maps bytes to columns: with bpp 1000, a cut from 2500 to 4999 covers
        // columns 2 to 4, so x = 4 matches it.
        if (c.start / bpp <= x && c.stop / bpp >= x)
            return c;
    }
    return std::nullopt;
}

bool CutStore::hasCuts(const QString& path) {
    SqliteStatement q(db_, sql(QStringLiteral("select %1 from %2 where %3 = ?1 and %1 > 0 order "
                                              "by %1 asc")
                                   .arg(kCutNr, kTable, kTitel))
                               .constData());
    if (!q.ok()) {
        fail();
        return false;
    }
    q.bind(1, path);
    // Only whether a first row exists matters; cuts numbered 0 or below do not count.
    return q.next();
}
