// barcd drawing from data: a record of a database query, a table or a CSV file, through a
// control bound to the field, so the binding's leading zeros apply.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Each test its own database: CTest runs the tests of a file side by side.
class BarcdDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Db = MakeSampleDatabase(TempDir(std::string("barcd-data-db-") + info->name()));
    }
    std::string Db;
};

TEST_F(BarcdDataTest, AQueryRecordIsDrawnPaddedAndCompletedAndBothDecodersReadIt) {
    const std::string dir = TempDir("barcd-data-query");
    // Product 6 is stored as "424365350": padded to 000424365350, check digit 4 appended.
    auto r = RunBarcd("render --db " + ShellQuote(Db) +
                      " --sql 'SELECT code FROM products WHERE id = :id' --param id=6"
                      " --field code --type EAN13 --dpi 300 -o " + dir + "/p.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto zbar = DecodeWithZbar(dir + "/p.png");
    auto zxing = DecodeWithZxing(dir + "/p.png");
    ASSERT_TRUE(zbar && zxing);
    EXPECT_EQ(zbar->Text, "0004243653504");
    // A leading 0 makes it a UPC-A symbol too, which ZXing gives as its 12 digits.
    EXPECT_EQ(zxing->Symbology == "UPC-A" ? "0" + zxing->Text : zxing->Text, "0004243653504");
}

TEST_F(BarcdDataTest, TheRecordAskedForFromATableOrACsvFile) {
    struct TCase {
        std::string Source;
        std::string Type;
        std::string Encoded;
    };
    // Product 7 is the EAN-8 "40186290": as EAN-8 it stays, as EAN-13 it is padded to 12.
    const TCase cases[] = {
        {"--db " + ShellQuote(Db) + " --table products --record 7", "EAN8", "40186290"},
        {"--db " + ShellQuote(Db) + " --table products --record 7", "EAN13", "0000401862900"},
        {"--db " + ShellQuote(Db) + " --sql 'SELECT code FROM products ORDER BY id' --record 6",
         "EAN13", "0004243653504"},
        {"--csv " + ShellQuote(ExampleFile("sample.csv")) + " --record 6", "EAN13",
         "0004243653504"},
    };
    for (const auto& c : cases) {
        auto r = RunBarcd("explain " + c.Source + " --field code --type " + c.Type);
        ASSERT_EQ(r.ExitCode, 0) << c.Source << ": " << r.Err;
        EXPECT_EQ(json::parse(r.Out)["encoded"], c.Encoded) << c.Source;
    }
}

TEST_F(BarcdDataTest, ProblemsWithTheDataAreOneLineAndWriteNothing) {
    const std::string dir = TempDir("barcd-data-errors");
    struct TCase {
        std::string Args;
        int Exit;
        std::string Says;
    };
    const TCase cases[] = {
        {"--db " + ShellQuote(Db) + " --table products --field cod", 2,
         "table products has no field \"cod\"; its fields are id, code, kind, barcode_type, "
         "name, price"},
        {"--db " + ShellQuote(Db) + " --table products --field code --record 241", 1,
         "there is no record 241, the data has 240 records"},
        {"--db " + ShellQuote(dir + "/none.db") + " --sql 'SELECT 1' --field code", 1,
         "none.db: no such database file"},
        {"--db " + ShellQuote(Db) + " --sql 'SELECT code FROM prodcts' --field code", 1,
         "no such table: prodcts"},
        {"--db " + ShellQuote(Db) + " --sql 'SELECT code FROM products WHERE id = :id'"
         " --field code", 1, "no value for the parameter :id"},
        {"--db " + ShellQuote(Db) + " --table products --field code --record 0", 2,
         "--record: 0 is out of range"},
        {"--db " + ShellQuote(Db) + " --field code", 2, "--db: give --sql or --table"},
        {"--db " + ShellQuote(Db) + " --table products --text 1 --field code", 2, "excludes"},
        {"--csv " + ShellQuote(ExampleFile("sample.csv")), 2, "--field: name the field"},
        {"", 2, "--text: give the text to encode"},
    };
    for (const auto& c : cases) {
        auto r = RunBarcd("render " + c.Args + " --type EAN13 -o " + dir + "/x.png");
        EXPECT_EQ(r.ExitCode, c.Exit) << c.Args << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << ": " << r.Err;
        EXPECT_EQ(r.Err.find("barcd:"), 0u) << r.Err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 0);
}

}  // namespace
