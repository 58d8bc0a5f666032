/*
 * Keeps a playback position for each title in a database file, in listpostbl, next to a cutlist
 * table. createVaskeloTables must run first, because every other method returns nothing while the
 * database is closed. Writes match titles exactly, while lookups compare lowercased text. The free
 * functions link the model's selected row to the store.
 */
#include "playlist/PositionStore.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistModel.h"

bool PositionStore::createVaskeloTables(const QString& file) {
    // Any open database is closed first. An empty file name means vaskelo.db in iniPath, and a
    // failed open leaves the store closed.
    db_.close();
    if (!db_.open(file.isEmpty() ? iniPath + QStringLiteral("vaskelo.db") : file)) {
        db_.close();
        return false;
    }
    db_.useUnicodeLower();
    db_.exec("CREATE TABLE if not exists listpostbl (titel text DEFAULT NULL,titelpos bigint)");
    db_.exec("CREATE TABLE IF NOT EXISTS cutlist (titel TEXT NOT NULL,cutnr INTEGER NOT NULL,"
             "cutstart BIGINT,cutstop BIGINT)");
    return true;
}

bool PositionStore::writeListposTable(const QString& path, int64_t position) {
    // Positions below kThreshold are not stored, and false is returned.
    if (position < kThreshold || !db_.isOpen())
        return false;
    SqliteStatement find(db_, "select titel from listpostbl where titel = ?1");
    find.bind(1, path);
    const bool exists = find.next();
    // Update when the exact title has a row, else insert.
    SqliteStatement write(db_, exists ? "update listpostbl set titel = ?1, titelpos = ?2 "
                                        "where titel = ?1"
                                      : "insert into listpostbl (titel,titelpos) values(?1, ?2)");
    write.bind(1, path);
    write.bind(2, position);
    return write.run();
}

std::optional<int64_t> PositionStore::storedPosition(const QString& path) {
    if (!db_.isOpen())
        return std::nullopt;
    SqliteStatement find(db_, "select titelpos from listpostbl where lower(titel) = ?1");
    // Both sides are lowercased, so a title stored in any letter case matches, and the first
    // matching row is used.
    find.bind(1, path.toLower());
    if (!find.next())
        return std::nullopt;
    return find.int64At(0);
}

bool Position_merken(PositionStore& store, const PlaylistModel& model, bool cdTitle,
                     bool converting, int64_t channelPosition) {
    if (cdTitle || converting || model.isEmpty())
        return false;
    const int r = model.selected();
    if (r < 0 || r >= model.count())
        return false;
    // The selected row index is saved to the settings even when the position write is then
    // refused.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, r);
    const PlaylistRow& row = model.row(r);
    return store.writeListposTable(row.folder + row.name, channelPosition);
}

std::optional<int64_t> positionForSelected(PositionStore& store, const PlaylistModel& model,
                                           bool cdTitle, bool converting) {
    if (cdTitle || converting || model.isEmpty())
        return std::nullopt;
    const int r = model.selected();
    if (r < 0 || r >= model.count())
        return std::nullopt;
    return store.storedPosition(model.path(r));
}
