// The throw-away print table: the list copied into "playliste.db" (table liste) for the
// report to read back, rebuilt for every print and deleted when the print is over.
#pragma once

#include "playlist/SqliteDb.h"

#include <QList>
#include <QString>

struct PlaylistRow;

// One record of the table liste.
struct PrintRow {
    qint64 id = 0; // 1-based row number in list order
    QString reportTitle;
    QString title;  // file name, trimmed
    QString folder; // folder, trimmed
};

class PrintTable {
public:
    explicit PrintTable(const QString& file);
    // Closes the connection and deletes the file when this print made it.
    ~PrintTable();
    PrintTable(const PrintTable&) = delete;
    PrintTable& operator=(const PrintTable&) = delete;

    // Connects and rebuilds the table. The connection holds the file for itself until the
    // print ends, so a second print at the same time fails here instead of mixing rows.
    bool f_create_sqlite_playliste();
    // Inserts every row with its 1-based number and the report title, values bound.
    bool insertRows(const QString& reportTitle, const QList<PlaylistRow>& rows);
    // The records in row order, as the report reads them.
    QList<PrintRow> rows(bool* ok = nullptr) const;
    // Closes the connection and deletes the file (errors ignored).
    void closeAndDelete();

    QString lastError() const { return error_; }
    QString file() const { return file_; }

private:
    bool create();
    bool fail();

    QString file_;
    SqliteDb db_;
    QString error_;
    bool owned_ = false;
};
