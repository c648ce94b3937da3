#include "platform/data/SQLiteSupport.h"

#include <filesystem>

#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"

namespace barcd::sqlite {

void Fail(const std::string& databaseName, const std::string& message) {
    throw EDatabaseError(databaseName + ": " + message);
}

std::string Message(sqlite3* db, int rc, int busyTimeoutMs) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "database is locked (gave up after " + std::to_string(busyTimeoutMs) + " ms)";
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return text && *text ? text : sqlite3_errstr(rc);
}

TDatabase OpenExisting(const std::string& path, bool readOnly, int busyTimeoutMs) {
    if (path.empty()) throw EDatabaseError("no database file is named");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) Fail(path, "no such database file");
    if (std::filesystem::is_directory(path, ec)) Fail(path, "is a directory, not a database file");
    sqlite3* raw = nullptr;
    // No SQLITE_OPEN_CREATE: a file that went missing meanwhile is still not created; no
    // URI names either, so the path is only ever a path.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    TDatabase db(raw);
    if (rc != SQLITE_OK) Fail(path, Message(db.get(), rc, busyTimeoutMs));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    // A larger value makes the step that reaches it fail (SQLITE_TOOBIG) before SQLite reads
    // it into memory, instead of taking its whole size first.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, static_cast<int>(MaxFieldValueBytes));
    return db;
}

TStatement Prepare(sqlite3* db, const std::string& sql, const std::string& databaseName,
                   int busyTimeoutMs) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    TStatement statement(raw);
    if (rc != SQLITE_OK) Fail(databaseName, Message(db, rc, busyTimeoutMs));
    return statement;
}

void Execute(sqlite3* db, const char* sql, const std::string& databaseName, int busyTimeoutMs) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(databaseName, Message(db, rc, busyTimeoutMs));
}

std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace barcd::sqlite
