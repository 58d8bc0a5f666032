// Remembered play positions: one row per title path in "vaskelo.db", table listpostbl.
// Positions are byte offsets of the decoded stream, the audio layer's one unit per title.
#pragma once

#include "playlist/SqliteDb.h"

#include <QString>
#include <cstdint>
#include <optional>

class PlaylistModel;

class PositionStore {
public:
    // Positions below this are never stored.
    static constexpr int64_t kThreshold = 1000;

    // Opens the database (iniPath + "vaskelo.db", beside the settings file, when file is empty) and
    // creates the tables; false leaves the store without a connection, and every later call does
    // nothing.
    bool createVaskeloTables(const QString& file = QString());
    void close() { db_.close(); }
    bool isOpen() const { return db_.isOpen(); }
    // The connection, shared with the cut lists.
    SqliteDb& db() { return db_; }

    // Stores position for path (exact text) unless it is below the threshold; an existing
    // row of exactly this path is updated.
    bool writeListposTable(const QString& path, int64_t position);
    // The first stored position whose path equals path with letter case ignored.
    std::optional<int64_t> storedPosition(const QString& path);

private:
    SqliteDb db_;
};

// "Position merken": the selected row's path (untrimmed) with the channel's position; also
// writes the row as "itemindex". Nothing for a CD title, during a conversion or without a row.
bool Position_merken(PositionStore& store, const PlaylistModel& model, bool cdTitle,
                     bool converting, int64_t channelPosition);

// "play from stored Position": the position for the selected row (trimmed path), if any.
// The caller plays the row from its start and seeks there when seekToStored says so.
std::optional<int64_t> positionForSelected(PositionStore& store, const PlaylistModel& model,
                                           bool cdTitle, bool converting);
// A stored position at or beyond the title's length is ignored.
inline bool seekToStored(int64_t stored, int64_t lengthBytes) {
    return stored < lengthBytes;
}
