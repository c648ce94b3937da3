// Data sets over real SQLite files: values and types, moving, parameters, editing, errors,
// and hostile values that must stay data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/data/OpenDataSet.h"
#include "platform/data/SQLiteDataSets.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// The tests lean on these five rows, so a changed value breaks expectations further down. Row 1
// has a code with leading zeros, row 2 has quotes in the name and a blob that starts with a NUL,
// row 3 has a NULL code and a whole number in a REAL column. Three prices lie above 2.0, and the
// ids run from 1 to 5 without a gap.
const char* const ProductsScript = R"sql(
CREATE TABLE products (id INTEGER PRIMARY KEY, code TEXT, name TEXT, price REAL, picture BLOB,
                       stock INTEGER);
INSERT INTO products VALUES (1, '00123', 'Crème fraîche', 1.5, NULL, 7);
INSERT INTO products VALUES (2, '4006381333931', 'O''Brien "bolts"', 2.25, X'00FF41', 0);
INSERT INTO products VALUES (3, NULL, 'Straße', 10, NULL, NULL);
INSERT INTO products VALUES (4, '9638507', 'Kiwi', 0.4, NULL, 12);
INSERT INTO products VALUES (5, '123', 'Plums', 3, NULL, 5);
)sql";

// Builds a new products database before each test, in a directory named after the test, so that an
// edit posted by one test does not change the rows another test counts on. Tests that need a
// different schema add a second file to the same directory and pass its path along.
class SQLiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest gives the running test's info during SetUp as well, which is what lets the
        // directory carry the test's name.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("sqlite_") + info->name());
        Db = MakeDatabase(Dir, "products.db", ProductsScript);
    }

    // Reads one value with a throwaway query, to see what the file holds.
    std::string Scalar(const std::string& sql, const std::string& db = {}) {
        // The query is separate from the data set under test, so the answer comes from the
        // database file and not from the records that data set keeps in memory. It therefore shows
        // whether a post was really written. An empty db argument means the fixture's own file,
        // and the result is the first column of the first record.
        TSQLiteQuery q(nullptr);
        q.SetDatabaseName(db.empty() ? Db : db);
        q.SetSQL(sql);
        q.Open();
        return q.GetFields().at(0)->GetAsString();
    }

    std::string Dir;
    std::string Db;
};

// Runs the action and turns its database error into text, so a test can compare the whole message
// in one line. Other exception types are not caught and fail the test. The fixed text for success
// matters: an action that wrongly succeeds shows up as a mismatch, and one test compares against
// it to tell a value from an error.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(SQLiteTest, QueryReadsValuesTypesAndNulls) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    // The sixth column is an expression, so SQLite has no declared type for it, unlike the five
    // plain columns. The first row gives 1 * 2 = 2, an integer, and the field's type follows from
    // that.
    q.SetSQL("SELECT code, name, price, picture, stock, id * 2 AS twice FROM products ORDER BY id");
    q.Open();
    ASSERT_EQ(q.FieldCount(), 6);
    EXPECT_EQ(q.FieldByName("code").GetDataType(), TFieldType::ftString);
    EXPECT_EQ(q.FieldByName("price").GetDataType(), TFieldType::ftFloat);
    EXPECT_EQ(q.FieldByName("picture").GetDataType(), TFieldType::ftBlob);
    EXPECT_EQ(q.FieldByName("stock").GetDataType(), TFieldType::ftInteger);
    EXPECT_EQ(q.FieldByName("twice").GetDataType(), TFieldType::ftInteger);  // from the value

    EXPECT_EQ(q.FieldByName("code").GetAsString(), "00123") << "text keeps its leading zeros";
    // The literal is split after \xEE because a hex escape takes in every hex digit that follows,
    // and the c of "che" is one. The same split is needed before the A and the e in the
    // expectations below.
    EXPECT_EQ(q.FieldByName("name").GetAsString(), "Cr\xE8me fra\xEE" "che") << "Latin-1 bytes";
    EXPECT_EQ(q.FieldByName("price").GetAsString(), "1.5");
    EXPECT_TRUE(q.FieldByName("picture").IsNull());
    EXPECT_EQ(q.FieldByName("picture").GetAsString(), "");
    q.Next();
    EXPECT_EQ(q.FieldByName("name").GetAsString(), "O'Brien \"bolts\"");
    // The length is given because the blob begins with a NUL byte, and a string built from the
    // bare literal would end there and be empty.
    EXPECT_EQ(q.FieldByName("picture").GetAsString(), std::string("\0\xFF" "A", 3));
    EXPECT_EQ(q.FieldByName("picture").TextProblem(), "") << "a blob's bytes are not text";
    q.Next();
    EXPECT_TRUE(q.FieldByName("code").IsNull());
    EXPECT_EQ(q.FieldByName("code").GetAsString(), "") << "NULL reads as an empty string";
    // The script inserts 10, but the column is REAL, so SQLite stores a floating-point value and
    // the text form keeps a decimal part.
    EXPECT_EQ(q.FieldByName("price").GetAsString(), "10.0");
    EXPECT_EQ(q.FieldByName("name").GetAsString(), "Stra\xDF" "e");
}

TEST_F(SQLiteTest, FieldsAreFoundWithoutRegardToCase) {
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(Db);
    // The table was created as products. SQLite matches table names without regard to case too, so
    // this opens it, while the error text below repeats the name as it was set here.
    t.SetTableName("Products");
    t.Open();
    EXPECT_EQ(t.FindField("CODE"), t.FindField("code"));
    ASSERT_NE(t.FindField("Code"), nullptr);
    // The field reports the column's declared spelling, not the spelling it was looked up with.
    EXPECT_EQ(t.FindField("Code")->GetFieldName(), "code");
    EXPECT_EQ(t.FindField("nme"), nullptr);
    EXPECT_EQ(ErrorOf([&] { t.FieldByName("nme"); }),
              Db + ", table Products: no field \"nme\"");
    t.Close();
    EXPECT_TRUE(t.GetFields().empty()) << "fields exist while the data set is open";
}

// Moving through the records, with the window of kept records small enough that moving
// back has to read the source again.
TEST_F(SQLiteTest, MovingThroughRecordsBothWays) {
    // With 256 the window holds all five records, so moving back needs no new read. With 2 it
    // holds at most two, so the walk from record 5 back to 1 leaves the window. The expectations
    // are the same for both sizes, as the window must not show in the results.
    for (std::size_t cacheSize : {std::size_t{256}, std::size_t{2}}) {
        SCOPED_TRACE(cacheSize);
        for (bool table : {true, false}) {
            SCOPED_TRACE(table ? "table" : "query");
            std::unique_ptr<TDataSet> ds;
            if (table) {
                auto t = std::make_unique<TSQLiteTable>(nullptr);
                t->SetDatabaseName(Db);
                t->SetTableName("products");
                ds = std::move(t);
            } else {
                auto q = std::make_unique<TSQLiteQuery>(nullptr);
                q->SetDatabaseName(Db);
                q->SetSQL("SELECT * FROM products ORDER BY id");
                ds = std::move(q);
            }
            ds->SetCacheSize(cacheSize);
            ds->Open();
            // This reference is taken once and used for the rest of the round. It relies on the
            // field object staying in place while the data set is open and giving the value of
            // whatever record the cursor is on.
            TField& id = ds->FieldByName("id");
            EXPECT_EQ(ds->GetRecNo(), 1);
            EXPECT_TRUE(ds->GetBof());
            EXPECT_FALSE(ds->GetEof());
            EXPECT_EQ(id.GetAsString(), "1");

            std::string seen;
            // Next on record 5 finds nothing further, sets the end flag and leaves the cursor
            // there. That is why the loop sees each record once, and why the record number is
            // still 5 afterwards.
            for (; !ds->GetEof(); ds->Next()) seen += id.GetAsString();
            EXPECT_EQ(seen, "12345");
            EXPECT_EQ(ds->GetRecNo(), 5) << "Next at the last record stays there";

            seen.clear();
            ds->Last();
            EXPECT_TRUE(ds->GetEof());
            // The mirror image: Prior on record 1 sets the start flag without moving, so record 1
            // is added once and the loop ends on it.
            for (; !ds->GetBof(); ds->Prior()) seen += id.GetAsString();
            EXPECT_EQ(seen, "54321");
            EXPECT_EQ(ds->GetRecNo(), 1);

            // MoveBy returns the distance really covered. From 1, a move of 3 lands on 4; a move
            // of 10 finds just record 5 and returns 1 with the end flag set; -2 lands on 3; -10
            // gets as far as record 1 and returns -2 with the start flag set.
            EXPECT_EQ(ds->MoveBy(3), 3);
            EXPECT_EQ(id.GetAsString(), "4");
            EXPECT_EQ(ds->MoveBy(10), 1);
            EXPECT_TRUE(ds->GetEof());
            EXPECT_EQ(ds->MoveBy(-2), -2);
            EXPECT_EQ(id.GetAsString(), "3");
            EXPECT_EQ(ds->MoveBy(-10), -2);
            EXPECT_TRUE(ds->GetBof());
            EXPECT_EQ(ds->GetRecordCount(), 5);
            ds->First();
            EXPECT_EQ(id.GetAsString(), "1");
        }
    }
}

TEST_F(SQLiteTest, RecordCountBeforeAnyMoveAndOnAnEmptyResult) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    q.SetSQL("SELECT * FROM products WHERE price > :min");
    // Prices 2.25, 10 and 3 are above 2.0, which makes three records. The count is asked for while
    // the cursor is still on the first of them, before the end has been reached.
    q.Params().SetAsFloat("min", 2.0);
    q.Open();
    EXPECT_EQ(q.GetRecordCount(), 3);
    EXPECT_EQ(q.GetRecNo(), 1) << "counting does not move the cursor";
    q.Close();

    // The name now carries the SQL's colon and still replaces the value set as "min" before. The
    // new value takes effect because the query is closed and opened again, and no price is above
    // 1000.
    q.Params().SetAsFloat(":min", 1000.0);
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.GetEof());
    EXPECT_TRUE(q.GetBof());
    EXPECT_EQ(q.GetRecNo(), 0);
    EXPECT_EQ(q.GetRecordCount(), 0);
    q.Next();
    q.Last();
    EXPECT_EQ(q.GetRecNo(), 0);
    // The fields exist even when no record does, so code that draws a field need not test for an
    // empty result first: the value reads as an empty string.
    EXPECT_EQ(q.FieldByName("code").GetAsString(), "");
}

TEST_F(SQLiteTest, ParametersAreBoundByName) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    // Uses SQLite's three prefixes for named parameters in one statement. Each condition matches a
    // different row: the code finds id 4, the id finds 1, and the name finds 2. A parameter bound
    // to the wrong value would therefore lose a row or bring in another.
    q.SetSQL("SELECT name FROM products WHERE code = :code OR id = @id OR name = $name");
    q.Params().SetAsString("code", "9638507");
    // A value is given by the name alone or with the SQL's own prefix.
    q.Params().SetAsInteger("@id", 1);
    q.Params().SetAsString("$name", "O'Brien \"bolts\"");
    q.Open();
    EXPECT_EQ(q.GetRecordCount(), 3);
    std::string names;
    for (; !q.GetEof(); q.Next()) names += q.FieldByName("name").GetAsString() + "|";
    // The statement has no ORDER BY. The expected order, ids 1, 2 and 4, is that of a scan through
    // the table by row id.
    EXPECT_EQ(names, "Cr\xE8me fra\xEE" "che|O'Brien \"bolts\"|Kiwi|");
}

// A hostile text or blob given as a parameter is only ever a value.
TEST_F(SQLiteTest, HostileParametersStayData) {
    const std::string hostile[] = {"'; DROP TABLE products; --", "\" OR 1=1 --", "1' OR '1'='1"};
    for (const auto& value : hostile) {
        TSQLiteQuery q(nullptr);
        q.SetDatabaseName(Db);
        // The parameter stands in two places and is given once. The echo shows that the text
        // arrives unchanged, and the count of 0 shows that the quotes in it did not widen the
        // condition: had OR 1=1 taken effect, rows would have matched.
        q.SetSQL("SELECT :v AS echoed, (SELECT count(*) FROM products WHERE code = :v) AS hits");
        q.Params().SetAsString("v", value);
        q.Open();
        EXPECT_EQ(q.FieldByName("echoed").GetAsString(), value);
        EXPECT_EQ(q.FieldByName("hits").GetAsString(), "0");
    }
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    q.SetSQL("SELECT :b AS b");
    // The length counts 12, the NUL and the 26 characters after it, 29 bytes in all. Without it
    // the string would stop at the NUL, and the test would miss a value cut short there.
    const std::string blob("12\0'; DROP TABLE products; --", 29);
    q.Params().SetAsBlob("b", blob);
    q.Open();
    EXPECT_EQ(q.FieldByName("b").GetAsString(), blob) << "every byte, the NUL too";
    EXPECT_EQ(Scalar("SELECT count(*) FROM products"), "5");
}

TEST_F(SQLiteTest, TableEditPostsTheChangedFieldsAndCancelRestores) {
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(Db);
    t.SetTableName("products");
    t.Open();
    t.Next();
    // The cursor is on record 2, still browsing. Setting a value is refused at once, before
    // anything reaches the database, and the message names the field as well as the table.
    EXPECT_EQ(ErrorOf([&] { t.FieldByName("code").SetAsString("x"); }),
              Db + ", table products: field \"code\" can only be changed while the data set is "
                   "being edited");
    t.Edit();
    EXPECT_EQ(t.GetState(), TDataSetState::dsEdit);
    t.FieldByName("code").SetAsString("0012");
    t.FieldByName("name").SetAsString("Caf\xE9 \"au\" lait");  // Latin-1 in, UTF-8 stored
    t.FieldByName("picture").Clear();
    t.Post();
    EXPECT_EQ(t.GetState(), TDataSetState::dsBrowse);
    EXPECT_EQ(t.FieldByName("code").GetAsString(), "0012");
    // The parts are joined in SQL, where a NULL makes the whole result NULL. quote() turns the
    // cleared picture into the word NULL, so the row can be compared as one string and the NULL is
    // still visible.
    EXPECT_EQ(Scalar("SELECT code || '/' || name || '/' || quote(picture) FROM products WHERE id = 2"),
              "0012/Caf\xE9 \"au\" lait/NULL");
    // The bytes show the conversion directly: the single Latin-1 byte E9 is stored as C3 A9, its
    // UTF-8 form. Reading the name back as a string would hide this, since it is converted to
    // Latin-1 again on the way out.
    EXPECT_EQ(Scalar("SELECT hex(name) FROM products WHERE id = 2"),
              "436166C3A92022617522206C616974");

    // Cancel puts the record back as it was.
    t.Edit();
    t.FieldByName("price").SetAsString("99");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("price").GetAsString(), "2.25");
    EXPECT_EQ(Scalar("SELECT price FROM products WHERE id = 2"), "2.25");

    // Moving on posts a pending edit; the column's affinity shows in what is read back.
    t.Edit();
    // The column is declared INTEGER, so SQLite turns the text 0042 into the number 42 as it is
    // stored. The field has to show 42 after moving back as well: the text that was typed is not
    // what the record holds.
    t.FieldByName("stock").SetAsString("0042");
    t.Next();
    EXPECT_EQ(Scalar("SELECT typeof(stock) || ':' || stock FROM products WHERE id = 2"),
              "integer:42");
    t.Prior();
    EXPECT_EQ(t.FieldByName("stock").GetAsString(), "42");

    // Closing posts too.
    t.Edit();
    t.FieldByName("code").SetAsString("777");
    t.Close();
    EXPECT_EQ(Scalar("SELECT code FROM products WHERE id = 2"), "777");

    // A record posted while it is the oldest the window keeps is kept as posted.
    TSQLiteTable w(nullptr);
    w.SetDatabaseName(Db);
    w.SetTableName("products");
    // With a window of two, records 1 and 2 fill it, and the step back puts the cursor on its
    // oldest entry. The post has to update that entry, so that moving to record 2 and back shows
    // 5555 and not the old code.
    w.SetCacheSize(2);
    w.Open();
    w.Next();
    w.Prior();  // record 1 of the two kept
    w.Edit();
    w.FieldByName("code").SetAsString("5555");
    w.Post();
    w.Next();
    w.Prior();
    EXPECT_EQ(w.FieldByName("code").GetAsString(), "5555");
}

TEST_F(SQLiteTest, HostileValuesStoredInFieldsStayData) {
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(Db);
    t.SetTableName("products");
    t.Open();
    const std::string hostile = "'; DROP TABLE products; --";
    // The NUL at the front, the 26 characters of text, a second NUL and the byte FF make 29 bytes.
    // NULs at both ends catch a value that is cut at the first one as well as one that loses its
    // tail.
    const std::string blob("\0'; DROP TABLE products; --\0\xFF", 29);
    t.Edit();
    t.FieldByName("name").SetAsString(hostile);
    t.FieldByName("picture").SetAsString(blob);
    t.Post();
    t.Close();
    // Opening again makes both values come from the file, not from the record the edit left in
    // memory.
    t.Open();
    EXPECT_EQ(t.FieldByName("name").GetAsString(), hostile);
    EXPECT_EQ(t.FieldByName("picture").GetAsString(), blob);
    // For text, SQLite's length() counts the characters before the first NUL, which would give 0
    // here. The answer 29 thus shows that the value was stored as a blob, although it was set
    // through SetAsString.
    EXPECT_EQ(Scalar("SELECT length(picture) FROM products WHERE id = 1"), "29");
    EXPECT_EQ(Scalar("SELECT count(*) FROM products"), "5");
}

TEST_F(SQLiteTest, TableNamesAreOnlyEverNames) {
    const std::string db = MakeDatabase(Dir, "odd.db", R"sql(
        CREATE TABLE "we""ird; name" (v TEXT);
        INSERT INTO "we""ird; name" VALUES ('ok');
        CREATE TABLE products (v TEXT);
        CREATE VIEW shown AS SELECT v FROM products;)sql");
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(db);
    // The name is given as it is, with one quote. In SQL the same quote has to be doubled inside
    // the quoted identifier, as the script above does. Reading, editing and posting all use the
    // name, so each statement built from it has to quote it properly.
    t.SetTableName("we\"ird; name");
    t.Open();
    EXPECT_EQ(t.FieldByName("v").GetAsString(), "ok");
    t.Edit();
    t.FieldByName("v").SetAsString("posted");
    t.Post();
    t.Close();

    for (const std::string name : {"products; DROP TABLE products", "products\" WHERE 0; --",
                                   "products--"}) {
        // A name that was pasted into the SQL unquoted would open products here, since that table
        // exists. Being told that there is no table of this whole name shows that it was taken as
        // one identifier.
        t.SetTableName(name);
        EXPECT_EQ(ErrorOf([&] { t.Open(); }), db + ": no such table: " + name);
    }
    t.SetTableName("shown");
    // A view has no row id of its own by which a record could be edited, so it is refused on
    // opening, not later when something is posted.
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), db + ": shown is a view; a table is needed");
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(db);
    // Both checks come back as one value: a 1 if products is still in the schema, followed by the
    // text posted to the oddly named table.
    q.SetSQL("SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'products') || "
             "(SELECT v FROM \"we\"\"ird; name\")");
    q.Open();
    EXPECT_EQ(q.GetFields()[0]->GetAsString(), "1posted");
}

TEST_F(SQLiteTest, ErrorsNameTheDatabaseAndTheCause) {
    const std::string missing = (fs::path(Dir) / "missing.db").string();
    struct Case {
        std::string database;
        std::string sql;
        std::string expected;
    };
    // The cases cover a missing file, faults SQLite finds itself, and rules the query adds:
    // exactly one statement, a name and a value for each parameter, and no writing. Some would
    // change the database if they ran. A comment alone counts as no statement, since SQLite finds
    // nothing in it to run.
    const Case cases[] = {
        {missing, "SELECT 1", missing + ": no such database file"},
        {Db, "SELECT * FROM prodcts", Db + ": no such table: prodcts"},
        {Db, "SELEC 1", Db + ": near \"SELEC\": syntax error"},
        {Db, "SELECT 1; SELECT 2",
         Db + ": the SQL holds more than one statement; give exactly one"},
        {Db, "SELECT 1; DROP TABLE products",
         Db + ": the SQL holds more than one statement; give exactly one"},
        {Db, "  -- nothing\n", Db + ": the SQL holds no statement"},
        {Db, "SELECT * FROM products WHERE code = :code",
         Db + ": no value for the parameter :code"},
        {Db, "SELECT * FROM products WHERE code = ?",
         Db + ": parameter 1 of the SQL has no name; name it like :code"},
        {Db, "DELETE FROM products", Db + ": a query only reads; the SQL would change the database"},
    };
    for (const auto& c : cases) {
        TSQLiteQuery q(nullptr);
        q.SetDatabaseName(c.database);
        q.SetSQL(c.sql);
        EXPECT_EQ(ErrorOf([&] { q.Open(); }), c.expected) << c.sql;
        // A failed opening must leave the query closed, so that its database, SQL or parameters
        // can be changed and another attempt made.
        EXPECT_FALSE(q.GetActive());
    }
    EXPECT_FALSE(fs::exists(missing)) << "opening never creates a database";

    TSQLiteTable t(nullptr);
    t.SetDatabaseName(missing);
    t.SetTableName("products");
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), missing + ": no such database file");
    EXPECT_FALSE(fs::exists(missing));

    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    q.SetSQL("SELECT 1");
    // The reverse of a parameter without a value: a value whose name the SQL does not use is an
    // error too, so a misspelt name is reported and not ignored.
    q.Params().SetAsString("extra", "x");
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), Db + ": the SQL has no parameter :extra");

    const std::string notDb = WriteFile(Dir, "notes.db", "just some text, no database at all\n");
    TSQLiteQuery n(nullptr);
    n.SetDatabaseName(notDb);
    // SQLite reads a file's header when it first needs something from it, not when the file is
    // opened. Selecting from sqlite_master forces that read, where a plain SELECT 1 might not
    // touch the file.
    n.SetSQL("SELECT 1 FROM sqlite_master");
    EXPECT_EQ(ErrorOf([&] { n.Open(); }), notDb + ": file is not a database");

    // Sources are chosen while closed.
    TSQLiteQuery open(nullptr);
    open.SetDatabaseName(Db);
    open.SetSQL("SELECT 1");
    open.Open();
    EXPECT_EQ(ErrorOf([&] { open.SetSQL("SELECT 2"); }),
              Db + ": close the data set before changing its SQL");
    EXPECT_EQ(ErrorOf([&] { open.Edit(); }), Db + ": the data set is read-only");
}

// A reader in the middle of its rows holds the database; a writer waits a bounded time, is
// told, keeps its edit, and posts once the reader is done.
TEST_F(SQLiteTest, LockedDatabaseIsWaitedForThenReported) {
    TSQLiteQuery reader(nullptr);
    reader.SetDatabaseName(Db);
    reader.SetSQL("SELECT * FROM products");
    // The lock depends on this query having rows left. Were it read to its end, SQLite would
    // finish the statement and give up the shared lock, and the post below would go through.
    reader.Open();  // on its first row: the read is still going

    TSQLiteTable writer(nullptr);
    writer.SetDatabaseName(Db);
    writer.SetTableName("products");
    // A short wait keeps the test quick, and the figure comes back in the error text, which shows
    // that this setting was the one used.
    writer.SetBusyTimeoutMs(50);
    writer.Open();
    writer.Edit();
    writer.FieldByName("name").SetAsString("Locked out");
    EXPECT_EQ(ErrorOf([&] { writer.Post(); }), Db + ": database is locked (gave up after 50 ms)");
    // The failed post leaves the edit open with its new value. That is what allows the second Post
    // further down to succeed without the name being entered again.
    EXPECT_EQ(writer.GetState(), TDataSetState::dsEdit);
    EXPECT_EQ(writer.FieldByName("name").GetAsString(), "Locked out");

    reader.Close();
    writer.Post();
    EXPECT_EQ(Scalar("SELECT name FROM products WHERE id = 1"), "Locked out");
}

TEST_F(SQLiteTest, TextIsConvertedOnlyWhenAFieldIsRead) {
    const std::string db = MakeDatabase(Dir, "names.db", R"sql(
        CREATE TABLE t (code TEXT, name TEXT);
        INSERT INTO t VALUES ('1', 'Zoë');
        INSERT INTO t VALUES ('2', 'Łódź');
        INSERT INTO t VALUES ('3', CAST(X'41FF42' AS TEXT));
        INSERT INTO t VALUES ('4', 'ok €5');)sql");
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(db);
    t.SetTableName("t");
    t.Open();
    // The columns keep two things apart. A character that Latin-1 lacks is replaced in the Latin-1
    // text but is no problem, as with the € in record 4. A byte that is not UTF-8 is a problem: 41
    // FF 42 reads as A, the replacement character U+FFFD and B, and the message counts characters
    // from 1.
    const struct {
        std::string Utf8, Latin1, Problem;
    } records[] = {
        {"Zoë", "Zo\xEB", ""},
        {"Łódź", "\xBF\xF3" "d\xBF", ""},  // what Latin-1 lacks reads as the inverted "?"
        {"A\xEF\xBF\xBD" "B", "A\xBF" "B", "character 2 (byte 0xFF) is not UTF-8"},
        {"ok €5", "ok \xBF" "5", ""},
    };
    for (const auto& r : records) {
        const TField& name = t.FieldByName("name");
        EXPECT_EQ(name.GetAsUtf8(), r.Utf8) << t.GetRecNo();
        EXPECT_EQ(name.GetAsString(), r.Latin1) << t.GetRecNo();
        EXPECT_EQ(name.TextProblem(), r.Problem) << t.GetRecNo();
        EXPECT_EQ(t.FieldByName("code").TextProblem(), "");
        t.Next();  // no value stops a move: only a field read is converted
    }
    EXPECT_TRUE(t.GetEof());
    EXPECT_EQ(t.GetRecNo(), 4);
}

TEST_F(SQLiteTest, ALegacyEncodingIsReadAndWrittenBackInItself) {
    const std::string db = MakeDatabase(Dir, "legacy.db", R"sql(
        CREATE TABLE t (code TEXT, name TEXT);
        INSERT INTO t VALUES ('1', CAST(X'80203220E9' AS TEXT));
        INSERT INTO t VALUES ('2', CAST(X'8D' AS TEXT));)sql");
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(db);
    t.SetTableName("t");
    // The bytes in the file are windows-1252: 80 is the euro sign, 20 32 20 a 2 between blanks,
    // and E9 is é. Read as UTF-8, 80 and E9 would be invalid here.
    t.SetEncoding("windows-1252");
    t.Open();
    EXPECT_EQ(t.FieldByName("name").GetAsUtf8(), "€ 2 é");
    EXPECT_EQ(t.FieldByName("name").GetAsString(), "\xBF 2 \xE9");
    t.Edit();
    t.FieldByName("name").SetAsUtf8("– 3 €");
    t.Post();
    // The new text is stored in the table's encoding, one byte a character: 96 for the dash, 20 33
    // 20 for the 3 between blanks, 80 for the euro sign. Stored as UTF-8, the dash and the euro
    // sign would take three bytes each.
    EXPECT_EQ(Scalar("SELECT hex(name) FROM t WHERE code = '1'", db), "9620332080");
    EXPECT_EQ(t.FieldByName("name").GetAsUtf8(), "– 3 €");
    t.Next();
    EXPECT_EQ(t.FieldByName("name").TextProblem(), "character 1 (byte 0x8D) is not text in windows-1252");
    t.Edit();
    t.FieldByName("name").SetAsUtf8("Łódź");
    // Reading puts a substitute for a character it cannot show, but writing refuses, since a
    // substitute in the file would lose the text for good. The message gives the first character
    // that does not fit, with its code point.
    EXPECT_EQ(ErrorOf([&] { t.Post(); }),
              db + ", table t: field \"name\": character 1 \"Ł\" (U+0141) is not in windows-1252");
    // Closing posts a pending edit, so the refused one has to be dropped first, or Close would try
    // to write the same text again.
    t.Cancel();

    t.Close();
    EXPECT_EQ(ErrorOf([&] { t.SetEncoding("utf-16"); }),
              db + ", table t: \"utf-16\" is not an encoding text can be read in (utf-8, "
              "windows-1252, latin1, or another that keeps ASCII as it is)");
}

// Values come out as stored whatever the file's text encoding: text as UTF-8, a blob byte for
// byte (read as text, a UTF-16 file's blob would be transcoded), an empty value as empty, not
// null and without a problem.
TEST_F(SQLiteTest, ValuesAreReadAsStoredWhateverTheFilesTextEncoding) {
    const std::string rows = R"sql(
        CREATE TABLE v (t TEXT, b BLOB);
        INSERT INTO v VALUES ('Zoë', X'00FF41');
        INSERT INTO v VALUES ('', X'');
        INSERT INTO v VALUES ('x', X'FF');
        INSERT INTO v VALUES (NULL, NULL);)sql";
    // Both an empty value and a NULL read as an empty string, so the Null column is what tells
    // records 2 and 4 apart.
    const struct {
        bool Null;
        std::string Text, Blob;
    } expected[] = {
        {false, "Zoë", std::string("\0\xFF" "A", 3)},
        {false, "", ""},
        {false, "x", "\xFF"},
        {true, "", ""},
    };
    for (const std::string encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        const std::string db = MakeDatabase(Dir, encoding + ".db",
                                            "PRAGMA encoding = '" + encoding + "';" + rows);
        for (bool table : {true, false}) {
            SCOPED_TRACE(encoding + (table ? " table" : " query"));
            std::unique_ptr<TSQLiteDataSet> ds;
            if (table) {
                auto t = std::make_unique<TSQLiteTable>(nullptr);
                t->SetTableName("v");
                ds = std::move(t);
            } else {
                auto q = std::make_unique<TSQLiteQuery>(nullptr);
                // The rows are compared with the expected list by position, so the query fixes the
                // order they were inserted in.
                q->SetSQL("SELECT t, b FROM v ORDER BY rowid");
                ds = std::move(q);
            }
            ds->SetDatabaseName(db);
            ds->Open();
            for (const auto& e : expected) {
                const TField& t = ds->FieldByName("t");
                const TField& b = ds->FieldByName("b");
                EXPECT_EQ(t.IsNull(), e.Null) << ds->GetRecNo();
                EXPECT_EQ(b.IsNull(), e.Null) << ds->GetRecNo();
                EXPECT_EQ(t.GetAsUtf8(), e.Text) << ds->GetRecNo();
                EXPECT_EQ(b.GetAsString(), e.Blob) << ds->GetRecNo();
                EXPECT_EQ(t.TextProblem() + b.TextProblem(), "") << ds->GetRecNo();
                ds->Next();
            }
            EXPECT_TRUE(ds->GetEof());
        }
    }
}

// A row too large to read is a record that says so, wherever it stands and whatever its row
// id, and the rows after it are read as ever. A value a query makes is read up to 16 MiB.
TEST_F(SQLiteTest, ARowTooLargeToReadIsARecordThatSaysSo) {
    // One byte over the limit, so the smallest value that has to be refused. zeroblob makes it
    // inside SQLite, which saves writing 16 MiB of data into the script.
    const std::string big = "zeroblob(" + std::to_string(MaxFieldValueBytes + 1) + ")";
    const std::string tooLarge =
        "the record holds a value larger than the 16 MiB values are read up to";
    // In Read, each record adds its code, or ! when its data could not be read, and a bar. The
    // first case has the large row between two others. The second gives it row id -1, so it comes
    // first and below zero, which would catch a reader that takes row ids to start at 0 or 1.
    const struct {
        std::string Rows, Read;
    } cases[] = {
        {"(1, 'a', X'00'), (2, 'big', " + big + "), (3, 'b', X'01')", "a|!|b|"},
        {"(-1, 'big', " + big + "), (3, 'b', X'01')", "!|b|"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Read);
        const std::string db = MakeDatabase(Dir, "big" + std::to_string(++n) + ".db",
                                            "CREATE TABLE t (code TEXT, data BLOB);\n"
                                            "INSERT INTO t (rowid, code, data) VALUES " +
                                                c.Rows + ";");
        TSQLiteTable t(nullptr);
        t.SetDatabaseName(db);
        t.SetTableName("t");
        t.Open();
        std::string read;
        for (int records = 0; !t.GetEof(); t.Next()) {
            // If going on after the large row led back to the start of the table, the loop would
            // not end. The cases have at most three records, so reaching ten means exactly that.
            ASSERT_LT(++records, 10) << "read round the table";
            const std::string problem = t.FieldByName("data").TextProblem();
            EXPECT_TRUE(problem.empty() || problem == tooLarge) << problem;
            read += (problem.empty() ? t.FieldByName("code").GetAsString() : "!") + "|";
        }
        EXPECT_EQ(read, c.Read);
    }

    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    // The query makes two rows, one exactly at the limit and one a byte above it. The first has to
    // be read whole and without a problem, which shows that the limit itself is still allowed.
    q.SetSQL("WITH s(n) AS (VALUES (" + std::to_string(MaxFieldValueBytes) + "), (" +
             std::to_string(MaxFieldValueBytes + 1) + ")) SELECT zeroblob(n) AS b FROM s");
    q.Open();
    EXPECT_EQ(q.FieldByName("b").TextProblem(), "");
    EXPECT_EQ(q.FieldByName("b").GetAsString().size(), MaxFieldValueBytes);
    q.Next();
    EXPECT_EQ(q.FieldByName("b").TextProblem(), tooLarge + "; the query cannot be read past it");
    // Unlike the table, the query ends at the row it could not read. That row is still a record
    // and is counted, which makes the count 2.
    q.Next();
    EXPECT_TRUE(q.GetEof());
    EXPECT_EQ(q.GetRecordCount(), 2);
}

// A column called rowid hides the row id by that name: the table is edited by the next name
// it goes by; with all three taken it cannot be edited and is refused.
TEST_F(SQLiteTest, ATableIsEditedByARowIdNameItsColumnsLeaveFree) {
    // SQLite knows the row id as rowid, _rowid_ and oid, in any case of letters. Table a takes the
    // first of these for a text column, and table b takes all three, spelt in mixed case to check
    // that the comparison ignores case.
    const std::string db = MakeDatabase(Dir, "hidden.db", R"sql(
        CREATE TABLE a (rowid TEXT, code TEXT);
        INSERT INTO a VALUES ('x', '1');
        INSERT INTO a VALUES ('y', '2');
        CREATE TABLE b (RowId TEXT, _rowid_ TEXT, OID TEXT);)sql");
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(db);
    t.SetTableName("a");
    t.Open();
    std::string read;
    for (; !t.GetEof(); t.Next())
        read += t.FieldByName("rowid").GetAsString() + t.FieldByName("code").GetAsString();
    EXPECT_EQ(read, "x1y2");
    // The loop above ended on the last record and the cursor stayed there, so this edits the row
    // with y. The result x1,y22 shows that the other row was left alone.
    t.Edit();
    t.FieldByName("code").SetAsString("22");
    t.Post();
    EXPECT_EQ(Scalar("SELECT group_concat(rowid || code) FROM a", db), "x1,y22");
    t.Close();
    t.SetTableName("b");
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), db + ": b: its columns hide the row id it is edited by");
}

TEST(DataSetOptionsTest, OpensTheSourceTheOptionsName) {
    const std::string dir = TempDir("data_options");
    const std::string db = MakeDatabase(dir, "p.db", ProductsScript);
    TDataSetOptions o;
    o.Database = db;
    // From id 2 on there are four rows, 2 to 5. Record counts within that result and not by id, so
    // record 3 is id 4, Kiwi, and record 9 is refused with a count of 4.
    o.SQL = "SELECT name FROM products WHERE id >= :from ORDER BY id";
    o.Params = {{"from", "2"}};
    o.Record = 3;
    auto ds = OpenDataSetFromOptions(o);
    EXPECT_EQ(ds->FieldByName("name").GetAsString(), "Kiwi");

    o.Record = 9;
    EXPECT_EQ(ErrorOf([&] { OpenDataSetFromOptions(o); }), db + ": no record 9; there are 4 records");

    TDataSetOptions table;
    table.Database = db;
    table.Table = "products";
    table.Record = 5;
    EXPECT_EQ(OpenDataSetFromOptions(table)->FieldByName("code").GetAsString(), "123");

    TDataSetOptions both = table;
    both.CSVFile = "x.csv";
    EXPECT_EQ(ErrorOf([&] { OpenDataSetFromOptions(both); }),
              "name one database file, CSV file or file of lines as the data");
    TDataSetOptions neither;
    neither.Database = db;
    EXPECT_EQ(ErrorOf([&] { OpenDataSetFromOptions(neither); }),
              db + ": give either SQL or a table name");
}

// Each source takes only its own options; what does not fit is refused before anything opens.
TEST(DataSetOptionsTest, OptionsThatDoNotFitTheirSourceAreRefused) {
    struct Case {
        std::string database, sql, table, csv, lines;
        bool params;
        long record;
        std::string expected;
    };
    const std::string forSources = "name one database file, CSV file or file of lines as the data";
    const std::string forDatabases = ": SQL, a table and parameters are for databases";
    // None of these files is created by the test. Each expected message is about the options and
    // not about a missing file, which shows that the options are checked before a source is
    // opened.
    const Case cases[] = {
        {"", "", "", "", "", false, 1, forSources},
        {"", "", "", "a.csv", "a.txt", false, 1, forSources},
        {"a.db", "", "", "a.csv", "a.txt", false, 1, forSources},
        {"", "SELECT 1", "", "a.csv", "", false, 1, "a.csv" + forDatabases},
        {"", "", "t", "a.csv", "", false, 1, "a.csv" + forDatabases},
        {"", "", "", "a.csv", "", true, 1, "a.csv" + forDatabases},
        {"", "SELECT 1", "", "", "a.txt", false, 1, "a.txt" + forDatabases},
        {"a.db", "SELECT 1", "t", "", "", false, 1, "a.db: give either SQL or a table name"},
        {"a.db", "", "t", "", "", true, 1, "a.db: parameters are for SQL, not for a table"},
        {"a.db", "", "t", "", "", false, 0, "record numbers start at 1, not 0"},
    };
    for (const auto& c : cases) {
        TDataSetOptions o;
        o.Database = c.database;
        o.SQL = c.sql;
        o.Table = c.table;
        o.CSVFile = c.csv;
        o.LinesFile = c.lines;
        if (c.params) o.Params = {{"p", "1"}};
        o.Record = c.record;
        // The loop variable is a reference into the array, so its distance from the start is the
        // row's index, counted from 0. It tells apart rows that expect the same message.
        EXPECT_EQ(ErrorOf([&] { OpenDataSetFromOptions(o); }), c.expected) << "row " << &c - cases;
    }
}

// The record asked for is the one drawn, from the first on; past the last, the error says how
// many there are.
TEST(DataSetOptionsTest, TheRecordAskedForIsReachedOrTheCountIsTold) {
    const std::string dir = TempDir("data_options_records");
    const std::string db = MakeDatabase(dir, "p.db", ProductsScript);
    struct Case {
        const char* where;
        long record;
        std::string expected;  // the name read there, or the error
    };
    // Each query is asked for a record inside its result and for one past its end. An empty result
    // is the exception: record 1 of it is accepted and gives a data set already at its end, and an
    // error comes from record 2 on. The wording changes for a count of one.
    const Case cases[] = {
        {"id >= 2", 1, "O'Brien \"bolts\""},
        {"id >= 2", 2, "Straße"},
        {"id >= 2", 4, "Plums"},
        {"id >= 2", 5, db + ": no record 5; there are 4 records"},
        {"id = 1", 1, "Crème fraîche"},
        {"id = 1", 2, db + ": no record 2; there is 1 record"},
        {"id = 0", 1, "(empty)"},
        {"id = 0", 2, db + ": no record 2; there are 0 records"},
    };
    for (const auto& c : cases) {
        TDataSetOptions o;
        o.Database = db;
        o.SQL = std::string("SELECT name FROM products WHERE ") + c.where + " ORDER BY id";
        o.Record = c.record;
        std::string got;
        const std::string error = ErrorOf([&] {
            auto ds = OpenDataSetFromOptions(o);
            // The name is read as UTF-8 so that it matches the accented literals above, which are
            // UTF-8 in the source; GetAsString would give Latin-1 bytes.
            got = ds->GetEof() ? "(empty)" : ds->FieldByName("name").GetAsUtf8();
        });
        EXPECT_EQ(error == "(no error)" ? got : error, c.expected) << c.where << ", record " << c.record;
    }
}

// A script's error names the line its failing statement starts on, whatever blanks, line ends
// and comments come before it, and leaves no file behind.
TEST(SQLiteScriptTest, AnErrorNamesTheLineItsStatementStartsOn) {
    const std::string dir = TempDir("sqlite_script_lines");
    const std::string noTable = "no such table: b";
    struct Case {
        const char* script;
        std::string expected;
    };
    const Case cases[] = {
        {"INSERT INTO b VALUES (1);", "line 1: " + noTable},
        {"\n\nINSERT INTO b VALUES (1);", "line 3: " + noTable},
        {"CREATE TABLE a (x);\nINSERT INTO b VALUES (2);\n", "line 2: " + noTable},
        {"CREATE TABLE a (x); \n\tINSERT INTO b VALUES (2);", "line 2: " + noTable},
        {"CREATE TABLE a (x);\t\n  \n INSERT INTO b VALUES (2);", "line 3: " + noTable},
        {"CREATE TABLE a (x);\r\n\r\nINSERT INTO b VALUES (2);\r\n", "line 3: " + noTable},
        {"CREATE TABLE a (x);\n-- then b\nINSERT INTO b VALUES (2);", "line 3: " + noTable},
        {"CREATE TABLE a (x); /* b,\n   then */ INSERT INTO b\n  VALUES (2);", "line 2: " + noTable},
        {"CREATE TABLE a (x);\nINSERT INTO b\n  VALUES (2);", "line 2: " + noTable},
        {"CREATE TABLE a (x UNIQUE);\nINSERT INTO a VALUES (1);\nINSERT INTO a VALUES (1);",
         "line 3: UNIQUE constraint failed: a.x"},
        {"CREATE TABLE a (x);\nBEGIN;\nINSERT INTO a VALUES (1);\n",
         "a transaction is still open at the end"},
    };
    for (const auto& c : cases) {
        // Each round uses the same path, so a file left by one failing script would be in the way
        // of the next.
        const std::string db = dir + "/new.db";
        EXPECT_EQ(ErrorOf([&] { CreateDatabaseFromScript(db, c.script, "s.sql"); }),
                  "s.sql: " + c.expected)
            << c.script;
        EXPECT_FALSE(fs::exists(db)) << c.script;
    }
    // Counts what is left in the directory after all the cases. This also catches a journal or a
    // temporary file under another name, which the check for new.db would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

// Statements that return rows run to their end and the script goes on past them.
TEST(SQLiteScriptTest, AStatementThatReturnsRowsDoesNotStopTheScript) {
    const std::string dir = TempDir("sqlite_script_rows");
    // The SELECT stands between two inserts, and its two rows are read by nobody. The value 3
    // arrives only if the script steps past them, and the closing comment must not be taken for
    // one more statement.
    const std::string db = MakeDatabase(dir, "rows.db",
                                        "CREATE TABLE a (x);\nINSERT INTO a VALUES (1), (2);\n"
                                        "SELECT x FROM a;\nINSERT INTO a VALUES (3);\n-- done\n");
    EXPECT_EQ(QueryColumn(db, "SELECT x FROM a ORDER BY x"),
              (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
