// Cut lists: up to ten numbered byte ranges per title in the table "cutlist" of the position
// database, and the rules that keep them apart. Positions are byte offsets of the decoded
// stream of the editor's channel; every statement binds its values.
#pragma once

#include "playlist/SqliteDb.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

constexpr int maxCuts = 10;

struct StoredCut {
    int nr = 0;
    int64_t start = -1;
    int64_t stop = -1;
};

// The table and column names; every statement is built from them.
namespace CutTable {
inline const QString kTable = QStringLiteral("cutlist");
inline const QString kTitel = QStringLiteral("titel");
inline const QString kCutNr = QStringLiteral("cutnr");
inline const QString kCutStart = QStringLiteral("cutstart");
inline const QString kCutStop = QStringLiteral("cutstop");
} // namespace CutTable

// The CREATE TABLE text of the cut list.
QString f_createCutlistStr();

// Closed ranges: ends are inclusive, so a range ending at the byte where another starts
// overlaps it.
inline bool Overlaps(int64_t aStart, int64_t aStop, int64_t bStart, int64_t bStop) {
    return aStart <= bStop && bStart <= aStop;
}

// The in-memory copy of one title's cuts ("arCut"): slot k (1..10) holds the k-th cut in
// number order; an empty slot holds -1 in both bounds.
class CutSlots {
public:
    CutSlots() { clear(); }
    void clear();
    // Takes the first ten cuts; returns how many were left out.
    int fill(const QList<StoredCut>& cuts);
    const StoredCut& slot(int i) const { return slots_[size_t(i)]; }
    bool isEmpty(int i) const { return slots_[size_t(i)].start < 0 || slots_[size_t(i)].stop < 0; }
    // The slot that holds cut number nr, or 0.
    int slotOf(int nr) const;

    // Range check of a new or edited range against the stored cuts. skipNr leaves out the cut
    // with that number (the one being edited; 0 skips nothing). A conflict reports the slot of
    // the first colliding cut in slot order; a negative or reversed range fails with slot 0.
    bool CanSetCut(int64_t newStart, int64_t newStop, int skipNr, int* conflictSlot) const;

private:
    std::array<StoredCut, maxCuts + 1> slots_;
};

class CutStore {
public:
    explicit CutStore(SqliteDb& db) : db_(db) {}

    bool CreateTable();
    // Highest cut number of the title, 0 when it has none.
    int f_GetMaxCutNr(const QString& path);
    // Number for a new cut: highest + 1.
    int f_SetNewCutNr(const QString& path) { return f_GetMaxCutNr(path) + 1; }
    // Every cut of the title ordered by number, then start.
    QList<StoredCut> cuts(const QString& path);
    int cutCount(const QString& path);
    // Inserts the cut, or updates the row of that title and number.
    bool writeCutlist(const QString& path, int cutnr, int64_t start, int64_t stop);
    bool deleteCut(const QString& path, int nr);
    // Deletes every cut of the title; the number of rows removed, -1 on a database error.
    int deleteAllCuts(const QString& path);
    // The first cut in storage order whose columns cover column x.
    std::optional<StoredCut> cutAtColumn(const QString& path, int64_t x, int64_t bpp);
    // True when the title has a cut with a number above 0 (the popup menu's test).
    bool hasCuts(const QString& path);

    QString lastError() const { return error_; }

private:
    bool fail();
    SqliteDb& db_;
    QString error_;
};

// The outcome of the save check ("_CanSetCut").
struct SaveCheck {
    int cutnr = -1;  // the number to store, -1 when refused
    QString message; // why it was refused; empty when accepted
};

// Checks a range before it is saved or a point before the cursor moves there during an edit.
// newCut: compared with every stored cut; selectedPlay: the edited cut (number cutnr) is left
// out; neither: no check.
SaveCheck checkCut(const CutSlots& stored, int64_t start, int64_t stop, int cutnr, bool newCut,
                   bool selectedPlay);
