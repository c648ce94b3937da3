/*
 * Turns a SQL script into a database file, working on a temporary file until everything has
 * succeeded. CreateDatabaseFromScript looks after that file and its connection, while RunScript
 * compiles and steps through the text one statement at a time. On an error the two small helpers
 * turn the current position into a line number. The connection has to be closed before the rename,
 * and a failure along the way removes the temporary file before the error goes on.
 */
#include "platform/data/SQLiteScript.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/data/DatabaseError.h"
#include "platform/data/SQLiteSupport.h"

namespace barcd {

namespace fs = std::filesystem;

namespace {

long LineAt(const char* begin, const char* at) {
    return 1 + static_cast<long>(std::count(begin, at, '\n'));
}

// Where a statement's own text starts: past the blanks and comments before it, which are not
// the statement's line.
const char* StatementStart(const char* at, const char* end) {
    while (at < end) {
        const std::string_view rest(at, static_cast<std::size_t>(end - at));
        if (rest.starts_with("--")) {
            // Stops on the newline itself, which the next turn skips as a blank.
            at = std::find(at, end, '\n');
        } else if (rest.starts_with("/*")) {
            const std::size_t close = rest.find("*/", 2);
            at = close == rest.npos ? end : at + close + 2;
        } else if (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        } else {
            break;
        }
    }
    return at;
}

void RunScript(sqlite3* db, const std::string& script, const std::string& scriptName) {
    const char* const begin = script.c_str();
    const char* const end = begin + script.size();
    const char* at = begin;
    while (at < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, at, static_cast<int>(end - at), &raw, &tail);
        sqlite::TStatement statement(raw);
        // Counted only for an error: counting for every statement is quadratic in the script.
        const auto failed = [&] {
            const long line = LineAt(begin, StatementStart(at, end));
            return EDatabaseError(scriptName + ": line " + std::to_string(line) + ": " +
                                  sqlite3_errmsg(db));
        };
        if (rc != SQLITE_OK) throw failed();
        if (!statement) break;  // only blanks or comments were left
        // Rows are dropped, but a statement that yields some must still be stepped until it is
        // done.
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) throw failed();
        at = tail;
    }
}

}  // namespace

void CreateDatabaseFromScript(const std::string& databasePath, const std::string& script,
                              const std::string& scriptName) {
    if (databasePath.empty()) throw EDatabaseError("no database file is named");
    std::error_code ec;
    if (fs::exists(databasePath, ec)) sqlite::Fail(databasePath, "already exists");
    const std::string temporary = databasePath + ".tmp-" + std::to_string(::getpid());
    // A leftover under this name would be opened as it is, and the script would run on top of its
    // tables.
    fs::remove(temporary, ec);
    try {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(temporary.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite::TDatabase db(raw);
        if (rc != SQLITE_OK) sqlite::Fail(databasePath, sqlite::Message(db.get(), rc, 0));
        // A file that is renamed into place only when complete needs no durable journal.
        sqlite3_exec(db.get(), "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF", nullptr,
                     nullptr, nullptr);
        RunScript(db.get(), script, scriptName);
        // Closing would roll back an unfinished BEGIN, and the file would lack those changes
        // without any error.
        if (sqlite3_get_autocommit(db.get()) == 0)
            throw EDatabaseError(scriptName + ": a transaction is still open at the end");
        // Closed by hand because TClose discards the result, and a failed close must stop the
        // rename.
        const int closed = sqlite3_close(db.release());
        if (closed != SQLITE_OK) sqlite::Fail(databasePath, sqlite3_errstr(closed));
        // Checked again because the rename would silently replace a file that appeared while the
        // script ran.
        if (fs::exists(databasePath, ec)) sqlite::Fail(databasePath, "already exists");
        fs::rename(temporary, databasePath);
    } catch (const fs::filesystem_error& e) {
        // Cleans up for itself, since what Fail throws here does not reach the handler below.
        fs::remove(temporary, ec);
        sqlite::Fail(databasePath, e.code().message());
    } catch (...) {
        fs::remove(temporary, ec);
        fs::remove(temporary + "-journal", ec);
        throw;
    }
}

}  // namespace barcd
