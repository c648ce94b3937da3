/*
 * Reads SQLite data in two ways and writes it in one. A query keeps a single statement running and
 * steps it once for each record, so its read may last as long as the reading does. A table reads
 * batches in row id order into a buffer, ends each read at once, and posts changes in a
 * transaction of their own. Both build their cursor aside in OpenCursor and store it at the end,
 * and the other cursor methods rely on it being there. The helpers at the top turn columns into
 * raw values, bind values to statements and make the record that stands for a row too large to
 * read.
 */
#include "platform/data/SQLiteDataSets.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/data/SQLiteSupport.h"

namespace barcd {

using sqlite::TDatabase;
using sqlite::TStatement;

namespace {

// SQLite's affinity rules for a declared column type; nothing declared: none known.
std::optional<TFieldType> TypeFromDeclared(const char* declared) {
    // With no type to go by, the query looks at its first row instead, and the table falls back to
    // text.
    if (!declared || !*declared) return std::nullopt;
    std::string t;
    for (const char* p = declared; *p; ++p)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // The order of the tests decides when a name fits several: "CHARINT" is an integer because INT
    // is looked for first. "VARCHAR(20)" is text, and "DECIMAL(10,2)" matches none of them and
    // ends as a real.
    if (t.find("INT") != std::string::npos) return TFieldType::ftInteger;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
        t.find("TEXT") != std::string::npos)
        return TFieldType::ftString;
    if (t.find("BLOB") != std::string::npos) return TFieldType::ftBlob;
    return TFieldType::ftFloat;  // REAL, FLOAT, DOUBLE and the numeric ones
}

TFieldType TypeOfValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return TFieldType::ftInteger;
        case SQLITE_FLOAT: return TFieldType::ftFloat;
        case SQLITE_BLOB: return TFieldType::ftBlob;
        // Text and NULL both end here, so a column whose first value is NULL counts as text.
        default: return TFieldType::ftString;
    }
}

TRawValue ReadValue(sqlite3_stmt* statement, int column) {
    TRawValue v;
    // Asked before the text or the size is fetched: those calls may convert the value in place,
    // after which SQLite no longer defines what the type call returns.
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL) return v;
    v.Null = false;
    v.Blob = type == SQLITE_BLOB;
    // The size first: a value larger than a field holds is not copied.
    const int size = sqlite3_column_bytes(statement, column);
    // A value of exactly MaxFieldValueBytes is still read. A larger one stays not null, with empty
    // bytes and a Problem, so it can be told from a real NULL.
    if (size < 0 || static_cast<std::size_t>(size) > MaxFieldValueBytes) {
        v.Problem = ValueTooLargeProblem(static_cast<std::uint64_t>(size));
        return v;
    }
    // Integers and reals read as SQLite writes them; text exactly as stored.
    const void* bytes = v.Blob ? sqlite3_column_blob(statement, column)
                               : static_cast<const void*>(sqlite3_column_text(statement, column));
    // SQLite gives a null pointer for a blob of length zero, and the value then stays empty but
    // not null. The bytes are copied because SQLite's own memory lasts only until the statement
    // moves on.
    if (bytes && size > 0) v.Bytes.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return v;
}

// A row that holds a value larger than the connection reads (SQLITE_TOOBIG): nothing of it is
// in memory, and each of its fields says why.
TRawRecord TooLargeRecord(std::size_t columns, std::int64_t key, const std::string& more) {
    TRawRecord r;
    // The row id when a table makes the record; a query has none and passes 0.
    r.Key = key;
    r.Values.resize(columns);
    for (auto& v : r.Values) {
        v.Null = false;
        v.Problem = "the record holds a value larger than the " +
                    std::to_string(MaxFieldValueBytes >> 20) + " MiB values are read up to" + more;
    }
    return r;
}

// The low byte of a result code is the primary code; extended codes put their detail in the bits
// above it.
bool TooBig(int rc) { return (rc & 0xFF) == SQLITE_TOOBIG; }

constexpr const char* QueryStopsHere = "; the query cannot be read past it";

void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const TRawValue& value,
               const std::string& databaseName, int busy) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the value need not outlive the call. An
    // empty blob is bound as a blob of length zero and not as NULL, because data() of an empty
    // string is not a null pointer.
    int rc;
    if (value.Null) rc = sqlite3_bind_null(statement, index);
    else if (value.Blob)
        rc = sqlite3_bind_blob64(statement, index, value.Bytes.data(), value.Bytes.size(),
                                 SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_text64(statement, index, value.Bytes.data(), value.Bytes.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) sqlite::Fail(databaseName, sqlite::Message(db, rc, busy));
}

// Binds every parameter the statement names; one without a value, a nameless one and a
// value for no parameter are refused.
void BindParams(sqlite3* db, sqlite3_stmt* statement, const TParams& params,
                const std::string& databaseName, int busy) {
    // This is the largest parameter index, not the number of places in the text. A name used twice
    // has one index and is bound once, while a lone ?3 leaves index 1 without a name and is
    // refused below.
    const int count = sqlite3_bind_parameter_count(statement);
    std::vector<std::string> used;
    for (int i = 1; i <= count; ++i) {
        const char* written = sqlite3_bind_parameter_name(statement, i);
        if (!written)
            sqlite::Fail(databaseName, "parameter " + std::to_string(i) +
                                           " of the SQL has no name; name it like :code");
        // SQLite sees :code and @code as two parameters; with the sign taken off, both get the
        // same value here.
        const std::string name = written + 1;  // without its ':', '@' or '$'
        const TParamValue* value = params.Find(name);
        if (!value) sqlite::Fail(databaseName, "no value for the parameter " + std::string(written));
        // Kept for the second pass, which goes through the given values and finds those the SQL
        // does not use.
        used.push_back(name);
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(*value)) rc = sqlite3_bind_null(statement, i);
        else if (auto* n = std::get_if<std::int64_t>(value)) rc = sqlite3_bind_int64(statement, i, *n);
        else if (auto* d = std::get_if<double>(value)) rc = sqlite3_bind_double(statement, i, *d);
        else if (auto* s = std::get_if<std::string>(value))
            rc = sqlite3_bind_text64(statement, i, s->data(), s->size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        else if (auto* b = std::get_if<TBlob>(value))
            rc = sqlite3_bind_blob64(statement, i, b->Bytes.data(), b->Bytes.size(),
                                     SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) sqlite::Fail(databaseName, sqlite::Message(db, rc, busy));
    }
    for (const auto& [name, value] : params.Values()) {
        bool found = false;
        for (const auto& u : used) found |= u == name;
        if (!found) sqlite::Fail(databaseName, "the SQL has no parameter :" + name);
    }
}

std::string ParamName(const std::string& name) {
    // Set and Find both pass through here, so a value stored as ":code" is found as "code" and the
    // other way round. One leading sign is removed at most.
    if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) return name.substr(1);
    return name;
}

// Ends a transaction that was not committed.
class TTransaction {
public:
    TTransaction(sqlite3* db, const std::string& databaseName, int busy) : Db(db) {
        // IMMEDIATE takes the write lock now, so a database busy with another writer is noticed
        // before any work is done. If this throws, the destructor does not run, and there is no
        // transaction to end.
        sqlite::Execute(db, "BEGIN IMMEDIATE", databaseName, busy);
    }
    ~TTransaction() {
        // The result is ignored, since a destructor that may run during an exception has no good
        // way to report it.
        if (!Done) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit(const std::string& databaseName, int busy) {
        sqlite::Execute(Db, "COMMIT", databaseName, busy);
        // Set only once COMMIT has gone through; if it throws, Done is still false and the
        // destructor rolls back.
        Done = true;
    }

private:
    sqlite3* Db;
    bool Done = false;
};

}  // namespace

void TSQLiteDataSet::SetDatabaseName(const std::string& Value) {
    CheckInactive("DatabaseName");
    DatabaseName = Value;
}

void TParams::Set(const std::string& Name, TParamValue Value) {
    // A second value for the same name replaces the first.
    Items[ParamName(Name)] = std::move(Value);
}

const TParamValue* TParams::Find(const std::string& Name) const {
    auto it = Items.find(ParamName(Name));
    return it == Items.end() ? nullptr : &it->second;
}

// ---- query

struct TSQLiteQuery::TCursor {
    // Declared before the statement and so destroyed after it: the statement is finalized while
    // its connection is still open.
    TDatabase Db;
    TStatement Statement;
    bool Pending = false;         // the first row has been stepped to already
    bool PendingTooBig = false;   // ... and it holds a value too large to read
    // Remembered because stepping a finished statement again would start it from the first row.
    bool Done = false;
};

TSQLiteQuery::TSQLiteQuery(TComponent* AOwner) : TSQLiteDataSet(AOwner) {}

TSQLiteQuery::~TSQLiteQuery() = default;

void TSQLiteQuery::SetSQL(const std::string& Value) {
    CheckInactive("SQL");
    SQL = Value;
}

std::string TSQLiteQuery::Describe() const {
    return DatabaseName.empty() ? std::string("query") : DatabaseName;
}

std::vector<TFieldDef> TSQLiteQuery::OpenCursor() {
    if (DatabaseName.empty()) Fail("no DatabaseName is set");
    auto c = std::make_unique<TCursor>();
    c->Db = sqlite::OpenExisting(DatabaseName, true, BusyTimeoutMs);
    sqlite3* db = c->Db.get();

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, SQL.c_str(), static_cast<int>(SQL.size()), &raw, &tail);
    c->Statement.reset(raw);
    if (rc != SQLITE_OK) Fail(sqlite::Message(db, rc, BusyTimeoutMs));
    // Empty SQL, or SQL that is all comments, compiles without an error but gives no statement.
    if (!c->Statement) Fail("the SQL holds no statement");
    // Whatever follows the first statement must be blanks or comments.
    sqlite3_stmt* rest = nullptr;
    const std::string remainder(tail ? tail : "");
    // "SELECT 1; -- end" leaves a comment that compiles to nothing and passes. "SELECT 1; SELECT
    // 2" leaves a second statement, and a rest that does not compile at all is refused with the
    // same message.
    rc = sqlite3_prepare_v2(db, remainder.c_str(), static_cast<int>(remainder.size()), &rest, nullptr);
    TStatement second(rest);
    if (rc != SQLITE_OK || second) Fail("the SQL holds more than one statement; give exactly one");
    if (!sqlite3_stmt_readonly(c->Statement.get()))
        Fail("a query only reads; the SQL would change the database");

    sqlite3_stmt* statement = c->Statement.get();
    BindParams(db, statement, ParamValues, DatabaseName, BusyTimeoutMs);
    // The first step is taken while opening, so that errors in running the query show here and
    // expressions can be typed from a real row. The row is not lost: Pending tells FetchRecord to
    // use it before stepping again.
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) c->Pending = true;
    else if (rc == SQLITE_DONE) c->Done = true;
    else if (TooBig(rc)) c->Pending = c->PendingTooBig = true;
    else Fail(sqlite::Message(db, rc, BusyTimeoutMs));
    const bool firstRow = c->Pending && !c->PendingTooBig;

    std::vector<TFieldDef> defs;
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        TFieldDef def;
        def.Name = sqlite3_column_name(statement, i);
        // A plain table column keeps its declared type. An expression such as length(name) becomes
        // an integer when the first row holds one, but text when the result is empty or the first
        // row is too large to read.
        auto declared = TypeFromDeclared(sqlite3_column_decltype(statement, i));
        // An expression has no declared type: the first row's value tells.
        def.DataType = declared ? *declared
                       : firstRow ? TypeOfValue(statement, i)
                                  : TFieldType::ftString;
        if (!declared && firstRow && sqlite3_column_type(statement, i) == SQLITE_NULL)
            def.DataType = TFieldType::ftString;
        defs.push_back(std::move(def));
    }
    Cursor = std::move(c);
    return defs;
}

bool TSQLiteQuery::FetchRecord(TRawRecord& record) {
    TCursor& c = *Cursor;
    if (c.Done) return false;
    sqlite3_stmt* statement = c.Statement.get();
    const int columns = sqlite3_column_count(statement);
    bool tooBig = false;
    if (c.Pending) {
        // The statement already stands on this row; stepping here would skip the first record.
        c.Pending = false;
        tooBig = c.PendingTooBig;
        c.PendingTooBig = false;
    } else {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            c.Done = true;
            sqlite3_reset(statement);  // lets go of the read lock
            return false;
        }
        tooBig = TooBig(rc);
        if (rc != SQLITE_ROW && !tooBig) Fail(sqlite::Message(c.Db.get(), rc, BusyTimeoutMs));
    }
    if (tooBig) {
        // A statement stops at the row it cannot read: this record says so, and it is the last.
        record = TooLargeRecord(static_cast<std::size_t>(columns), 0, QueryStopsHere);
        c.Done = true;
        sqlite3_reset(statement);
        return true;
    }
    record.Values.clear();
    record.Values.reserve(columns);
    for (int i = 0; i < columns; ++i) record.Values.push_back(ReadValue(statement, i));
    return true;
}

void TSQLiteQuery::RewindCursor() {
    // After this the next FetchRecord steps to the first row itself, so Pending must be false.
    // PendingTooBig may stay as it is, since it is read only when Pending is true.
    sqlite3_reset(Cursor->Statement.get());  // the bound values stay
    Cursor->Pending = false;
    Cursor->Done = false;
}

void TSQLiteQuery::CloseCursor() { Cursor.reset(); }

long TSQLiteQuery::CountRecords() {
    sqlite3* db = Cursor->Db.get();
    // The whole query runs a second time on a statement of its own, which keeps the place of the
    // one being read. The new statement starts without values, so the parameters are bound again.
    // For a slow query this costs as much as reading it to the end.
    TStatement counting = sqlite::Prepare(db, SQL, DatabaseName, BusyTimeoutMs);
    BindParams(db, counting.get(), ParamValues, DatabaseName, BusyTimeoutMs);
    long count = 0;
    int rc;
    while ((rc = sqlite3_step(counting.get())) == SQLITE_ROW) ++count;
    if (TooBig(rc)) return count + 1;  // the last record, as reading it ends there
    if (rc != SQLITE_DONE) Fail(sqlite::Message(db, rc, BusyTimeoutMs));
    return count;
}

// ---- table

namespace {
// Used both as the LIMIT in the SQL and in the test for a short batch that ends the reading; the
// two must be the same number.
constexpr int BatchSize = 256;
}

struct TSQLiteTable::TCursor {
    TDatabase Db;
    std::string Table;  // quoted
    std::string RowId;  // the name the row id goes by here
    std::vector<std::string> Columns;
    // The row id comes first, so column i of the table is column i + 1 of each result.
    std::string SelectList;
    TStatement FirstBatch;
    TStatement NextBatch;
    TStatement NextKey;  // the row id of the row after a given one
    // Rows read ahead and not yet handed out.
    std::deque<TRawRecord> Buffer;
    // The row id last read into Buffer, which is usually ahead of the record last handed out. It
    // means nothing until a row has been read.
    std::int64_t LastKey = 0;
    bool Started = false;
    bool Done = false;
};

TSQLiteTable::TSQLiteTable(TComponent* AOwner) : TSQLiteDataSet(AOwner) {}

TSQLiteTable::~TSQLiteTable() = default;

void TSQLiteTable::SetTableName(const std::string& Value) {
    CheckInactive("TableName");
    TableName = Value;
}

std::string TSQLiteTable::Describe() const {
    return (DatabaseName.empty() ? std::string("table") : DatabaseName + ", table") + " " +
           TableName;
}

std::vector<TFieldDef> TSQLiteTable::OpenCursor() {
    if (DatabaseName.empty()) Fail("no DatabaseName is set");
    if (TableName.empty()) sqlite::Fail(DatabaseName, "no TableName is set");
    auto c = std::make_unique<TCursor>();
    c->Db = sqlite::OpenExisting(DatabaseName, false, BusyTimeoutMs);
    sqlite3* db = c->Db.get();

    // The name is only ever looked up as a value, then used quoted.
    TStatement lookup = sqlite::Prepare(
        db, "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND "
            "name = ?1 COLLATE NOCASE",
        DatabaseName, BusyTimeoutMs);
    sqlite3_bind_text(lookup.get(), 1, TableName.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(lookup.get());
    if (rc == SQLITE_DONE) sqlite::Fail(DatabaseName, "no such table: " + TableName);
    if (rc != SQLITE_ROW) sqlite::Fail(DatabaseName, sqlite::Message(db, rc, BusyTimeoutMs));
    // From here on the name is spelled as the database stores it, whatever the case of TableName.
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 0));
    // A view has no row id of its own, and both the batches and the UPDATE go by one.
    if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 1))) == "view")
        sqlite::Fail(DatabaseName, name + " is a view; a table is needed");
    c->Table = sqlite::QuoteIdentifier(name);

    std::vector<TFieldDef> defs;
    TStatement info = sqlite::Prepare(db, "SELECT name, type FROM pragma_table_info(?1)",
                                      DatabaseName, BusyTimeoutMs);
    sqlite3_bind_text(info.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        TFieldDef def;
        def.Name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        def.DataType = TypeFromDeclared(reinterpret_cast<const char*>(
                                            sqlite3_column_text(info.get(), 1)))
                           .value_or(TFieldType::ftString);
        // Columns and the field list grow together, so an index into one fits the other;
        // PostRecord relies on this when it looks up a changed column by its index.
        c->Columns.push_back(def.Name);
        defs.push_back(std::move(def));
    }
    if (rc != SQLITE_DONE) sqlite::Fail(DatabaseName, sqlite::Message(db, rc, BusyTimeoutMs));

    // A column with one of these names hides the row id under that name. A table with a column
    // called RowID is read by _rowid_ instead, as the comparison ignores case; if all three are
    // taken, the table is refused.
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const auto& column : c->Columns)
            taken |= sqlite3_stricmp(column.c_str(), candidate) == 0;
        if (!taken) {
            c->RowId = candidate;
            break;
        }
    }
    if (c->RowId.empty())
        sqlite::Fail(DatabaseName, name + ": its columns hide the row id it is edited by");
    c->SelectList = c->RowId;
    for (const auto& column : c->Columns) c->SelectList += ", " + sqlite::QuoteIdentifier(column);
    const std::string select = "SELECT " + c->SelectList + " FROM " + c->Table;
    const std::string order = " ORDER BY " + c->RowId + " LIMIT " + std::to_string(BatchSize);
    c->FirstBatch = sqlite::Prepare(db, select + order, DatabaseName, BusyTimeoutMs);
    // Each batch continues from a key and not from a count: after row id 300 it asks for row ids
    // above 300, at most 256 of them. Its cost does not grow with the position, and rows added or
    // deleted further up do not shift it.
    c->NextBatch = sqlite::Prepare(db, select + " WHERE " + c->RowId + " > ?1" + order,
                                   DatabaseName, BusyTimeoutMs);
    // Selects the row id alone, so it can name a row whose values are too large to read.
    c->NextKey = sqlite::Prepare(db,
                                 "SELECT " + c->RowId + " FROM " + c->Table + " WHERE " + c->RowId +
                                     " >= ?1 ORDER BY " + c->RowId + " LIMIT 1",
                                 DatabaseName, BusyTimeoutMs);
    Cursor = std::move(c);
    return defs;
}

// Hands out the front of Buffer and fills it again only when it is empty. Done means that nothing
// is left to read from the table, though Buffer may still hold rows.
bool TSQLiteTable::FetchRecord(TRawRecord& record) {
    TCursor& c = *Cursor;
    if (c.Buffer.empty() && !c.Done) {
        // A batch at a time, the statement reset after each, so no read stays open between
        // moves (and a Post never writes under a running read).
        sqlite3_stmt* batch = c.Started ? c.NextBatch.get() : c.FirstBatch.get();
        // The first batch has no lower bound because row ids may be negative; starting from "above
        // 0" would miss those rows.
        if (c.Started) sqlite3_bind_int64(batch, 1, c.LastKey);
        int rc;
        int rows = 0;
        while ((rc = sqlite3_step(batch)) == SQLITE_ROW) {
            TRawRecord r;
            r.Key = sqlite3_column_int64(batch, 0);
            // The first row of all is not compared, since LastKey then holds no row: against its
            // starting value of 0, a valid row id of -5 would look out of order.
            if ((c.Started || rows > 0) && r.Key <= c.LastKey) {
                // A damaged table gives its rows out of order; reading on after the last
                // key would go round it for ever.
                sqlite3_reset(batch);
                c.Buffer.clear();
                Fail("database disk image is malformed: its rows are out of order (row id " +
                     std::to_string(r.Key) + " after " + std::to_string(c.LastKey) + ")");
            }
            for (std::size_t i = 0; i < c.Columns.size(); ++i)
                r.Values.push_back(ReadValue(batch, static_cast<int>(i) + 1));
            // Moved on with every row, so when a large row stops the batch halfway, the search for
            // it starts right after the last good one.
            c.LastKey = r.Key;
            c.Buffer.push_back(std::move(r));
            ++rows;
        }
        // Needed for the next round as well: SQLite refuses to bind a new LastKey to a statement
        // that is still running.
        sqlite3_reset(batch);
        const bool tooBig = TooBig(rc);
        if (tooBig) {
            // The next row holds a value too large to read: it is a record that says so, and
            // the rows after it are read as before.
            sqlite3_stmt* next = c.NextKey.get();
            const bool after = c.Started || rows > 0;  // LastKey is a row read before it
            // If row 41 was the last one read, the search starts at 42 and may find 45; that row
            // becomes the error record, and the next batch asks for row ids above 45. With nothing
            // read yet it starts at the smallest possible key. The test for INT64_MAX keeps the
            // addition from overflowing.
            const std::int64_t from =
                !after ? INT64_MIN : c.LastKey == INT64_MAX ? INT64_MAX : c.LastKey + 1;
            sqlite3_bind_int64(next, 1, from);
            const int found = sqlite3_step(next);
            // Read before the reset, after which the column is no longer available.
            const std::int64_t key = sqlite3_column_int64(next, 0);
            sqlite3_reset(next);
            if (found != SQLITE_ROW) Fail(sqlite::Message(c.Db.get(), rc, BusyTimeoutMs));
            c.Buffer.push_back(TooLargeRecord(c.Columns.size(), key, ""));
            c.LastKey = key;
        } else if (rc != SQLITE_DONE) {
            Fail(sqlite::Message(c.Db.get(), rc, BusyTimeoutMs));
        }
        c.Started = true;
        // A short batch is the last one. With exactly 256 rows the first batch is full, and a
        // second, empty one sets Done. A batch cut short by a large row proves nothing about the
        // rows behind it, so reading goes on.
        if (rows < BatchSize && !tooBig) c.Done = true;
    }
    if (c.Buffer.empty()) return false;
    record = std::move(c.Buffer.front());
    c.Buffer.pop_front();
    return true;
}

// The statements were reset after their batches, so clearing the buffer and the flags is enough.
// LastKey may keep its old value, because it is not looked at until a new row has been read.
void TSQLiteTable::RewindCursor() {
    Cursor->Buffer.clear();
    Cursor->Started = false;
    Cursor->Done = false;
}

void TSQLiteTable::CloseCursor() { Cursor.reset(); }

long TSQLiteTable::CountRecords() {
    sqlite3* db = Cursor->Db.get();
    // SQLite counts the rows without handing over their values. Rows too large to read are
    // included, which agrees with FetchRecord, where each of them is a record too.
    TStatement count =
        sqlite::Prepare(db, "SELECT count(*) FROM " + Cursor->Table, DatabaseName, BusyTimeoutMs);
    const int rc = sqlite3_step(count.get());
    if (rc != SQLITE_ROW) Fail(sqlite::Message(db, rc, BusyTimeoutMs));
    return static_cast<long>(sqlite3_column_int64(count.get(), 0));
}

// Updates only the changed columns of the row with current's key and returns the row as the table
// now holds it. There must be at least one change, as an empty SET list is not valid SQL. Two
// changes, to price and name, give SET price = ?1, name = ?2 with the row id as ?3.
TRawRecord TSQLiteTable::PostRecord(const TRawRecord& current, const std::vector<TChange>& changes) {
    TCursor& c = *Cursor;
    sqlite3* db = c.Db.get();
    std::string sql = "UPDATE " + c.Table + " SET ";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i) sql += ", ";
        sql += sqlite::QuoteIdentifier(c.Columns[changes[i].Index]) + " = ?" + std::to_string(i + 1);
    }
    sql += " WHERE " + c.RowId + " = ?" + std::to_string(changes.size() + 1);

    // Declared before the statement, so on an error the statement is finalized first and the
    // rollback then finds nothing of it open.
    TTransaction transaction(db, DatabaseName, BusyTimeoutMs);
    TStatement update = sqlite::Prepare(db, sql, DatabaseName, BusyTimeoutMs);
    for (std::size_t i = 0; i < changes.size(); ++i)
        BindValue(db, update.get(), static_cast<int>(i) + 1, changes[i].Value, DatabaseName,
                  BusyTimeoutMs);
    sqlite3_bind_int64(update.get(), static_cast<int>(changes.size()) + 1, current.Key);
    int rc = sqlite3_step(update.get());
    if (rc != SQLITE_DONE) sqlite::Fail(DatabaseName, sqlite::Message(db, rc, BusyTimeoutMs));
    // Counts the rows this UPDATE touched. It is 0 when the row has been deleted since it was
    // read, and the failure then rolls the transaction back.
    if (sqlite3_changes(db) != 1) Fail("record " + std::to_string(GetRecNo()) + " is no longer in the table");
    // The statement is let go before COMMIT, so nothing of it is open when the transaction ends.
    update.reset();
    transaction.Commit(DatabaseName, BusyTimeoutMs);

    // Read it back as stored (the column's affinity may have changed a value).
    TStatement reread = sqlite::Prepare(
        db, "SELECT " + c.SelectList + " FROM " + c.Table + " WHERE " + c.RowId + " = ?1",
        DatabaseName, BusyTimeoutMs);
    // For example, the text "007" posted to an INTEGER column is stored as the number 7, and the
    // returned record holds 7.
    sqlite3_bind_int64(reread.get(), 1, current.Key);
    TRawRecord written;
    written.Key = current.Key;
    rc = sqlite3_step(reread.get());
    if (rc == SQLITE_ROW) {
        for (std::size_t i = 0; i < c.Columns.size(); ++i)
            written.Values.push_back(ReadValue(reread.get(), static_cast<int>(i) + 1));
    } else {
        // The change is already committed, so a row that cannot be read back is not reported as a
        // failure; the record is put together from the old values and the posted ones.
        written = current;
        for (const auto& change : changes) written.Values[change.Index] = change.Value;
    }
    return written;
}

}  // namespace barcd

namespace barcd {

const TClassInfo& TSQLiteDataSet::ClassInfo() {
    using T = TSQLiteDataSet;
    // Unlike the two tables below, this one ends without a function that makes an object: it
    // describes the properties that queries and tables share.
    static const TClassInfo info{
        "TSQLiteDataSet",
        &TDataSet::ClassInfo(),
        {
            FileNameProperty<&T::GetDatabaseName, &T::SetDatabaseName>("DatabaseName"),
            IntegerProperty<&T::GetBusyTimeoutMs, &T::SetBusyTimeoutMs>("BusyTimeoutMs", 5000),
        }};
    return info;
}

const TClassInfo& TSQLiteQuery::ClassInfo() {
    using T = TSQLiteQuery;
    // Lists SQL alone; the database name and the timeout are in the parent's table. The default is
    // empty, which OpenCursor refuses because it holds no statement.
    static const TClassInfo info{
        "TSQLiteQuery",
        &TSQLiteDataSet::ClassInfo(),
        {StringProperty<&T::GetSQL, &T::SetSQL>("SQL", std::string())},
        [](TComponent* owner) -> TComponent* { return new TSQLiteQuery(owner); }};
    return info;
}

const TClassInfo& TSQLiteTable::ClassInfo() {
    using T = TSQLiteTable;
    // Built on the first call and then shared, like the others. TableName is empty by default, and
    // OpenCursor refuses to open until it is set.
    static const TClassInfo info{
        "TSQLiteTable",
        &TSQLiteDataSet::ClassInfo(),
        {StringProperty<&T::GetTableName, &T::SetTableName>("TableName", std::string())},
        [](TComponent* owner) -> TComponent* { return new TSQLiteTable(owner); }};
    return info;
}

}  // namespace barcd
