/*
 * Wraps the SQLite C API. SqliteDb owns one connection handle; SqliteStatement prepares SQL on
 * that handle, binds values, steps, reads columns and finalizes itself on destruction. Each
 * statement method checks its own handle first, so a statement made on a closed connection or from
 * SQL that failed to prepare answers every call with nothing, false, zero or an empty string.
 */
#include "playlist/SqliteDb.h"

#include <QFile>
#include <sqlite3.h>

SqliteDb::~SqliteDb() {
    close();
}

bool SqliteDb::open(const QString& file) {
    // Closing first means a second open never keeps the previous handle alive.
    close();
    const QByteArray name = file.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so close releases it and
        // leaves db_ null.
        close();
        return false;
    }
    // A statement waits up to 2000 ms for a lock held elsewhere before it fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

namespace {

// NULL input or a wrong argument count gives NULL; any other value goes through QString::toLower,
// so "Ä" becomes "ä", not only A–Z.
void unicodeLower(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray lowered =
        QString::fromUtf8(p, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because lowered is destroyed
    // on return.
    sqlite3_result_text(ctx, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}

} // namespace

// This has to run after each open, because the function belongs to that one connection; on a
// closed store nothing is registered.
void SqliteDb::useUnicodeLower() {
    if (db_)
        sqlite3_create_function(db_, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                unicodeLower, nullptr, nullptr);
}

void SqliteDb::close() {
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteDb::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString SqliteDb::lastError() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("database not open");
}

SqliteStatement::SqliteStatement(const SqliteDb& db, const char* sql) {
    // If there is no connection, nothing is prepared. If preparing fails, stmt_ is set to null, so
    // ok() is false.
    if (db.handle() && sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
        stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

void SqliteStatement::bind(int i, const QString& text) {
    if (!stmt_)
        return;
    const QByteArray utf8 = text.toUtf8();
    // Copied by SQLite, because utf8 is a local that dies on return.
    sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int i, int64_t value) {
    if (stmt_)
        sqlite3_bind_int64(stmt_, i, value);
}

// Suited to "while (s.next())": both the end of the rows and an error stop the loop, and the two
// look the same to the caller.
bool SqliteStatement::next() {
    return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW;
}

bool SqliteStatement::run() {
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    // Only the first step is taken; a statement that yields a row counts as success.
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SqliteStatement::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        // Clearing the bindings makes any parameter not bound again NULL in the next run, not the
        // old value.
        sqlite3_clear_bindings(stmt_);
    }
}

int64_t SqliteStatement::int64At(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

QString SqliteStatement::textAt(int column) const {
    if (!stmt_)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}
