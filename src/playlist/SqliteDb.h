// A small RAII wrapper over the SQLite C API: one connection, prepared statements with
// bound values, finalized and closed on scope exit.
#pragma once

#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool open(const QString& file);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Replaces SQLite's ASCII-only lower() with one that lowers every letter, so lookups
    // that ignore letter case also work for names like "Ärger.mp3".
    void useUnicodeLower();
    // Runs statements that take no values.
    bool exec(const char* sql);
    QString lastError() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(const SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Parameters are numbered from 1.
    void bind(int i, const QString& text);
    void bind(int i, int64_t value);
    // True while a row is available.
    bool next();
    // Runs a statement that returns no rows; true on success.
    bool run();
    // Makes the statement ready to run again with new values.
    void reset();
    int64_t int64At(int column) const;
    QString textAt(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};
