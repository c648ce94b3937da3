// The SQLite data sets over a database built from the input. The first byte chooses how, four
// more the cache sizes and fields edited, a length byte and up to 40 bytes the value written;
// the rest builds the database. Even, it is a SQL script run into a new database (as
// barcd-make-sample-db does; a script that attaches or vacuums into other files is skipped, so
// nothing is written outside the run's folder); odd, the database file's bytes, damaged or
// not. The first tables
// are then read as TSQLiteTable and as a TSQLiteQuery selecting the same rows, each walked
// every way its cursor goes, and must agree when SQLite finds the database sound (in a
// damaged one only surviving it is asked); the table's first record is edited and posted,
// and the table read again must agree with the query again. Anything refused must be refused
// with one EDatabaseError of one line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/DataSetWalk.h"
#include "fuzz/FuzzSupport.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/data/SQLiteScript.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;
using barcd::fuzz::TRecord;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MaxTables = 2;

struct TFolder {
    fs::path Path;
    TFolder() {
        const fs::path base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path();
        Path = base / ("barcd-fuzz-sqlite-" + std::to_string(::getpid()));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

bool Mentions(std::string_view text, std::string_view word) {
    const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

void CheckError(const EDatabaseError& e) {
    const std::string what = e.what();
    FUZZ_CHECK(!what.empty() && what.find('\n') == std::string::npos,
               "the error is not one line: " + what);
}

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (const char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Whether SQLite finds the database sound: in a damaged one, reading the same rows two ways
// need not agree (two rows with one row id, say), and only surviving it is asked.
bool Sound(const std::string& db) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(db);
    q.SetSQL("PRAGMA quick_check");
    try {
        q.Open();
        return !q.GetEof() && q.GetFields()[0]->GetAsString() == "ok";
    } catch (const EDatabaseError& e) {
        CheckError(e);
        return false;
    }
}

std::vector<std::string> Tables(const std::string& db) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(db);
    q.SetSQL("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> names;
    for (const TRecord& r : fuzz::WalkEveryWay(q)) {
        FUZZ_CHECK(r.size() == 1, "sqlite_master's names read as " + fuzz::Show(r));
        if (names.size() < MaxTables) names.push_back(r[0]);
    }
    return names;
}

// The table's records through TSQLiteTable and through a query of the same rows; they must
// agree when both read. Then its first record edited.
void CheckTable(const std::string& db, const std::string& name, TFuzzInput& in,
                const std::string& value, bool sound) {
    TSQLiteQuery query(nullptr);
    query.SetDatabaseName(db);
    query.SetSQL("SELECT * FROM " + Quoted(name) + " ORDER BY rowid");
    TSQLiteTable table(nullptr);
    table.SetDatabaseName(db);
    table.SetTableName(name);
    table.SetCacheSize(1 + in.Byte() % 8);

    std::vector<TRecord> queried;
    bool queryRead = false;
    try {
        queried = fuzz::WalkEveryWay(query);
        queryRead = true;
    } catch (const EDatabaseError& e) {
        CheckError(e);
    }
    auto compare = [&](const std::vector<TRecord>& tabled, const char* when) {
        if (!queryRead || !sound) return;
        FUZZ_CHECK(tabled.size() == queried.size(),
                   std::string(when) + ": the table reads " + std::to_string(tabled.size()) +
                       " records, the query " + std::to_string(queried.size()));
        for (std::size_t i = 0; i < tabled.size(); ++i)
            FUZZ_CHECK(tabled[i] == queried[i], std::string(when) + ": record " +
                                                    std::to_string(i + 1) + " reads " +
                                                    fuzz::Show(tabled[i]) + " in the table, " +
                                                    fuzz::Show(queried[i]) + " in the query");
    };
    try {
        compare(fuzz::WalkEveryWay(table), "read");
    } catch (const EDatabaseError& e) {
        CheckError(e);
        return;
    }
    if (table.IsEmpty() || table.FieldCount() == 0) return;

    table.First();
    TField& field = *table.GetFields()[in.Byte() % table.GetFields().size()];
    bool posted = false;
    try {
        table.Edit();
        field.SetAsString(value);
        table.Post();
        posted = true;
    } catch (const EDatabaseError& e) {
        CheckError(e);
        table.Cancel();
    }
    FUZZ_CHECK(table.GetState() == TDataSetState::dsBrowse, "a post left the table in edit");
    table.Close();
    if (!posted) return;
    // What was posted, read back, is what the query reads now.
    query.Close();
    try {
        queried = fuzz::WalkEveryWay(query);
        compare(fuzz::WalkEveryWay(table), "after a post");
    } catch (const EDatabaseError& e) {
        CheckError(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFolder folder;
    TFuzzInput in(data, size);
    const bool script = in.Byte() % 2 == 0;
    // Then a byte per table for its cache size, a byte per table for the field edited, and
    // the value written there; the rest builds the database.
    std::string choices;
    for (int i = 0; i < 4; ++i) choices += static_cast<char>(in.Byte());
    const std::string value = in.Bytes(40);
    const std::string_view body = in.Rest();
    TFuzzInput options(reinterpret_cast<const std::uint8_t*>(choices.data()), choices.size());

    const std::string db = (folder.Path / "fuzzed.db").string();
    std::error_code ec;
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) fs::remove(db + tail, ec);
    if (script) {
        if (Mentions(body, "attach") || Mentions(body, "vacuum")) return 0;
        try {
            CreateDatabaseFromScript(db, std::string(body), "fuzzed.sql");
        } catch (const EDatabaseError& e) {
            CheckError(e);
            FUZZ_CHECK(!fs::exists(db), "a script that failed left its database");
            return 0;
        }
    } else {
        std::ofstream(db, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
    }

    std::vector<std::string> tables;
    try {
        tables = Tables(db);
    } catch (const EDatabaseError& e) {
        CheckError(e);
        return 0;
    }
    const bool sound = Sound(db);
    for (const std::string& name : tables) CheckTable(db, name, options, value, sound);
    return 0;
}
