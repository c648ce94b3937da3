#pragma once
// Inside the data layer only: owned SQLite handles and the shared open/prepare/error rules.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace barcd::sqlite {

struct TClose {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct TFinalize {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using TDatabase = std::unique_ptr<sqlite3, TClose>;
using TStatement = std::unique_ptr<sqlite3_stmt, TFinalize>;

[[noreturn]] void Fail(const std::string& databaseName, const std::string& message);
// SQLite's message for a failed call; a lock names how long it was waited for.
std::string Message(sqlite3* db, int rc, int busyTimeoutMs);

// An existing database file, read-only or read-write; never creates one. No value larger than
// MaxFieldValueBytes is read from it: the step that would read one fails with SQLITE_TOOBIG.
TDatabase OpenExisting(const std::string& path, bool readOnly, int busyTimeoutMs);
// One statement; an error names the database and gives SQLite's message.
TStatement Prepare(sqlite3* db, const std::string& sql, const std::string& databaseName,
                   int busyTimeoutMs);
void Execute(sqlite3* db, const char* sql, const std::string& databaseName, int busyTimeoutMs);

// "name" with any double quote doubled, safe anywhere SQL takes an identifier.
std::string QuoteIdentifier(const std::string& name);

}  // namespace barcd::sqlite
