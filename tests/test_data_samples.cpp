// The sample data: the script builds a database with the sample database maker, its codes are
// valid once padded and completed, the CSV holds the same products, and a padded code from
// the database draws a symbol the decoders read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Barcd4/PrintBarcode.h"
#include "render/Drawing.h"
#include "render/Output.h"
#include "platform/data/CSVDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SQLiteDataSets.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Runs the barcd-make-sample-db program on the sample script and checks what the resulting
// database holds, through bound controls, against the sample CSV and by decoding a drawn symbol.
// CheckDigit and HasValidCheck work out the check digit here, so the expected numbers do not come
// from the code under test. The fixture builds a new database for each of its tests; the last test
// does without it because it looks at how the program itself fails. ReadText takes a file's bytes
// unchanged, which lets that test see whether an existing file was touched.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mod-10 check digit of a body whose rightmost digit weighs 3.
char CheckDigit(const std::string& body) {
    int sum = 0;
    // Counts from the right, so the weights 3, 1, 3 hold for a body of any length. For
    // 400638133393 the sum is 89 and the check digit 1. The body must be digits only, since each
    // character is used as its distance from '0'.
    for (std::size_t i = 0; i < body.size(); ++i)
        sum += (body[body.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The size is tested first: an empty code has no last character to compare, and a single one has
// no body.
bool HasValidCheck(const std::string& code) {
    return code.size() >= 2 && CheckDigit(code.substr(0, code.size() - 1)) == code.back();
}

// Goes two levels up from the program's own path and then into "tools" beside that directory, so
// both must come from the same build tree.
fs::path MakeSampleDbTool() {
    return fs::path(BARCD_EXE).parent_path().parent_path() / "tools" / "barcd-make-sample-db";
}

class SampleDataTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("samples_") + info->name());
        Db = Dir + "/sample.db";
        // Each path is quoted on its own, so a space in a directory name does not split an
        // argument.
        TCommandResult r = RunCommand(ShellQuote(MakeSampleDbTool().string()) + " " +
                                      ShellQuote((ExamplesDir() / "sample.sql").string()) + " " +
                                      ShellQuote(Db));
        // A fatal failure here makes the framework skip the test body, so the tests can rely on
        // the database being there.
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    std::string Dir;
    std::string Db;
};

// Every product's code, as a bound control of its type shows it, completed with its check
// digit where the symbol adds one, is a valid number.
TEST_F(SampleDataTest, ProductCodesAreValidOncePaddedAndCompleted) {
    TSQLiteTable products(nullptr);
    products.SetDatabaseName(Db);
    products.SetTableName("products");
    TDataSource source(nullptr);
    source.SetDataSet(&products);
    TPrintBarcode bc(nullptr);
    bc.SetDataSource(&source);
    bc.SetDataField("code");
    products.Open();
    EXPECT_GE(products.GetRecordCount(), 200);

    // padded counts codes stored too short, completed those shown without a check digit, and whole
    // those stored with one.
    int padded = 0, completed = 0, whole = 0;
    for (products.First(); !products.GetEof(); products.Next()) {
        const std::string kind = products.FieldByName("kind").GetAsString();
        const std::string stored = products.FieldByName("code").GetAsString();
        auto type = ParseBarCodeType(products.FieldByName("barcode_type").GetAsString());
        ASSERT_TRUE(type.has_value());
        bc.SetBarCodeType(*type);
        // The cursor had already moved when the type was set, so the text may have been padded for
        // the type of the record before. Taking the data again applies the current type.
        bc.DataChange(nullptr);
        const std::string text = bc.GetText();
        // The length without check digit; every type in the products other than EAN8 is taken to
        // have 12.
        const std::size_t body = *type == TBarCodeType::EAN8 ? 7 : 12;
        SCOPED_TRACE(kind + " " + stored);
        // Must hold before CheckDigit is called, which would turn other characters into
        // meaningless weights.
        ASSERT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
        ASSERT_TRUE(text.size() == body || text.size() == body + 1);
        padded += stored.size() < body;
        completed += text.size() == body;
        whole += stored.size() == body + 1;
        const std::string full = text.size() == body ? text + CheckDigit(text) : text;
        EXPECT_TRUE(HasValidCheck(full)) << full;
        // A UPC-A number has 12 digits, so written with 13 it begins with a zero.
        if (kind == "UPC-A") {
            EXPECT_EQ(full[0], '0');
        }
    }
    EXPECT_GT(padded, 10) << "some codes lost their leading zeros";
    // A padded code is always one without its check digit, so it is in both counts. For completed
    // to be larger, some codes must have been stored at exactly the full body length.
    EXPECT_GT(completed, padded) << "some are stored without their check digit";
    EXPECT_GT(whole, 50);
}

TEST_F(SampleDataTest, ParcelCodesAreValidItf14Code128AndZip) {
    TSQLiteQuery parcels(nullptr);
    parcels.SetDatabaseName(Db);
    parcels.SetSQL("SELECT itf14, tracking, zip, zip_plus4 FROM parcels");
    TDataSource source(nullptr);
    source.SetDataSet(&parcels);
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::ITF14);
    bc.SetDataSource(&source);
    bc.SetDataField("itf14");
    parcels.Open();
    EXPECT_GE(parcels.GetRecordCount(), 100);
    // Opening has already placed the cursor on the first record, so the loop needs no First.
    for (; !parcels.GetEof(); parcels.Next()) {
        const std::string text = bc.GetText();
        SCOPED_TRACE(text);
        ASSERT_GE(text.size(), 12u);
        // As the ITF-14 symbol completes it: a check digit after 12, a 0 before 13.
        std::string full = text.size() == 12 ? text + CheckDigit(text) : text;
        // A zero in front leaves the check digit valid, because the weights count from the right.
        // A 12-digit text becomes 13 with its check digit and 14 with the zero; a text of 13 gets
        // the zero alone.
        if (full.size() == 13) full = "0" + full;
        ASSERT_EQ(full.size(), 14u);
        EXPECT_TRUE(HasValidCheck(full));
        // Codes kept as numbers would lose leading zeros and be shorter, so the length shows that
        // they are stored as text.
        EXPECT_EQ(parcels.FieldByName("zip").GetAsString().size(), 5u);
        EXPECT_EQ(parcels.FieldByName("zip_plus4").GetAsString().size(), 9u);
        EXPECT_EQ(parcels.FieldByName("zip_plus4").GetAsString().substr(0, 5),
                  parcels.FieldByName("zip").GetAsString());
        EXPECT_FALSE(parcels.FieldByName("tracking").GetAsString().empty());
    }
    // Makes sure that such ZIP codes are in the data at all; without them the length checks above
    // would prove little.
    TSQLiteQuery zeros(nullptr);
    zeros.SetDatabaseName(Db);
    zeros.SetSQL("SELECT count(*) FROM parcels WHERE zip LIKE '0%'");
    zeros.Open();
    EXPECT_NE(zeros.GetFields()[0]->GetAsString(), "0") << "ZIP codes with leading zeros";
}

TEST_F(SampleDataTest, CsvHoldsTheSameProducts) {
    TCSVDataSet csv(nullptr);
    csv.SetFileName((ExamplesDir() / "sample.csv").string());
    csv.Open();
    TSQLiteQuery sql(nullptr);
    sql.SetDatabaseName(Db);
    // The price is a number in the database and text in the CSV, so it is printed with two
    // decimals to compare equal. Records are compared by position, which is why the query is
    // ordered by id.
    sql.SetSQL("SELECT id, code, kind, barcode_type, name, printf('%.2f', price) AS price "
               "FROM products ORDER BY id");
    sql.Open();
    ASSERT_EQ(csv.FieldCount(), sql.FieldCount());
    // Also catches extra records in the CSV, which the loop would not see as it ends with the
    // query.
    EXPECT_EQ(csv.GetRecordCount(), sql.GetRecordCount());
    for (; !sql.GetEof(); sql.Next(), csv.Next()) {
        // Ends the test if the CSV runs out first, before fields are read past its end.
        ASSERT_FALSE(csv.GetEof());
        for (int i = 0; i < sql.FieldCount(); ++i)
            EXPECT_EQ(csv.GetFields()[i]->GetAsString(), sql.GetFields()[i]->GetAsString())
                << "record " << sql.GetRecNo() << " field " << i;
    }
}

// A UPC-A stored without its leading zero and check digit: the control pads it, the symbol
// completes it, and both decoders read the full number.
TEST_F(SampleDataTest, PaddedCodeFromTheDatabaseReadsBack) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    // Without its check digit a UPC-A has 11 digits, so anything shorter has lost at least one
    // zero in front.
    q.SetSQL("SELECT code FROM products WHERE kind = 'UPC-A' AND length(code) < 11 "
             "ORDER BY id LIMIT 1");
    TDataSource source(nullptr);
    source.SetDataSet(&q);
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetDataSource(&source);
    bc.SetDataField("code");
    q.Open();
    // If no product matched, the padded text would say nothing about stored codes.
    ASSERT_FALSE(q.IsEmpty());
    const std::string text = bc.GetText();
    ASSERT_EQ(text.size(), 12u);
    ASSERT_LT(q.FieldByName("code").GetAsString().size(), 11u);

    TDrawing drawing = DrawOnCanvas(bc, 300);
    const std::string png = Dir + "/upc.png";
    WriteDrawing(drawing, png, TOutputFormat::Png);
    const std::string expected = text + CheckDigit(text);
    for (const auto& decoded : {DecodeWithZbar(png), DecodeWithZxing(png)}) {
        ASSERT_TRUE(decoded.has_value()) << png;
        // A decoder may report the symbol as a 12-digit UPC-A, so the leading zero is put back
        // before comparing.
        const std::string read =
            decoded->Text.size() == 12 ? "0" + decoded->Text : decoded->Text;  // as UPC-A
        EXPECT_EQ(read, expected);
    }
}

TEST(SampleDbToolTest, RefusesAnExistingFileAndLeavesNothingOnFailure) {
    const std::string dir = TempDir("sample_db_tool");
    const std::string tool = ShellQuote(MakeSampleDbTool().string());
    // The content is not a database, so any attempt to open or replace the file would show.
    const std::string existing = WriteFile(dir, "existing.db", "keep me");
    TCommandResult r = RunCommand(tool + " " + ShellQuote((ExamplesDir() / "sample.sql").string()) +
                                  " " + ShellQuote(existing));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, existing + ": already exists\n");
    EXPECT_EQ(ReadText(existing), "keep me");

    const std::string script = WriteFile(dir, "broken.sql",
                                         "CREATE TABLE a (x);\n"
                                         "INSERT INTO a VALUES (1);\n\n"
                                         "  INSERT INTO b VALUES (2);\n");
    const std::string db = dir + "/new.db";
    r = RunCommand(tool + " " + ShellQuote(script) + " " + ShellQuote(db));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, script + ": line 4: no such table: b\n");
    // Two statements had succeeded by then, and still no database may remain under the requested
    // name.
    EXPECT_FALSE(fs::exists(db));
    // Nor may a working file be left beside it.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();

    r = RunCommand(tool + " --help");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("usage: barcd-make-sample-db"), std::string::npos);
    // Wrong usage has an exit code of its own, 2, apart from the 1 for work that failed.
    EXPECT_EQ(RunCommand(tool).ExitCode, 2);
}

}  // namespace
