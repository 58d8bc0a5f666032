#include "print/PrintTable.h"

#include "base/Texts.h"
#include "playlist/PlaylistModel.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

PrintTable::PrintTable(const QString& file) : file_(file) {}

PrintTable::~PrintTable() {
    closeAndDelete();
}

bool PrintTable::fail() {
    error_ = db_.lastError();
    db_.close();
    return false;
}

bool PrintTable::f_create_sqlite_playliste() {
    // A pipe under the name would block the first read for good, so only a regular file
    // (or none) is opened.
    const QFileInfo fi(file_);
    if (fi.exists() && !fi.isFile()) {
        error_ = tx(Tx::NotARegularFile);
        return false;
    }
    if (create())
        return true;
    // What a killed print or anything else left under the name that is no database is
    // ours to replace: the file only ever holds this table.
    const int code = db_.handle() ? sqlite3_errcode(db_.handle()) : SQLITE_OK;
    if (!owned_ || (code != SQLITE_NOTADB && code != SQLITE_CORRUPT))
        return fail();
    closeAndDelete();
    return create() || fail();
}

bool PrintTable::create() {
    db_.close();
    if (!db_.open(file_))
        return false;
    // The table lives for one print only: no journal on disk, no syncs, and the lock is held
    // from here to the end so that nobody else rebuilds the table under this print.
    if (!db_.exec("PRAGMA locking_mode=EXCLUSIVE") || !db_.exec("PRAGMA journal_mode=MEMORY") ||
        !db_.exec("PRAGMA synchronous=OFF") || !db_.exec("BEGIN EXCLUSIVE")) {
        // Held by another print, or no database at all: only the latter is ours to replace.
        const int code = sqlite3_errcode(db_.handle());
        owned_ = code != SQLITE_BUSY && code != SQLITE_LOCKED;
        return false;
    }
    owned_ = true;
    return db_.exec("drop table if exists liste") &&
           db_.exec("CREATE TABLE if not exists liste (id integer Primary Key AUTOINCREMENT, "
                    "reporttitel text DEFAULT NULL,titel text DEFAULT NULL,verzeichnis text "
                    "DEFAULT NULL)");
}

bool PrintTable::insertRows(const QString& reportTitle, const QList<PlaylistRow>& rows) {
    SqliteStatement insert(db_, "Insert into liste (id,reporttitel,titel,verzeichnis) "
                                "values(?1,?2,?3,?4)");
    if (!insert.ok())
        return fail();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        insert.reset();
        insert.bind(1, int64_t(i + 1));
        insert.bind(2, reportTitle);
        insert.bind(3, rows[i].name.trimmed());
        insert.bind(4, rows[i].folder.trimmed());
        if (!insert.run())
            return fail();
    }
    if (!db_.exec("COMMIT"))
        return fail();
    return true;
}

QList<PrintRow> PrintTable::rows(bool* ok) const {
    QList<PrintRow> out;
    SqliteStatement select(db_, "select id,reporttitel,titel,verzeichnis from liste order by id");
    if (ok)
        *ok = select.ok();
    while (select.next()) {
        PrintRow r;
        r.id = select.int64At(0);
        r.reportTitle = select.textAt(1);
        r.title = select.textAt(2);
        r.folder = select.textAt(3);
        out.append(std::move(r));
    }
    return out;
}

void PrintTable::closeAndDelete() {
    db_.close();
    if (!owned_)
        return;
    owned_ = false;
    QFile::remove(file_);
    QFile::remove(file_ + QStringLiteral("-journal"));
}
