// barcd check: the records of a batch looked at first; one line per record with a problem,
// a summary, and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

TEST(BarcdCheckTest, GoodAndBadRecordsOfACsvFile) {
    const std::string dir = TempDir("barcd-check-csv");
    std::string Long;  // 80 characters of Code 39 need 13 × 82 + 18 pixels
    for (int i = 0; i < 8; ++i) Long += "1234567890";
    const std::string csv = WriteFile(dir, "labels.csv",
                                      "id,code,type\n"
                                      "1,400638133393,EAN13\n"
                                      "2,4006381333931,EAN13\n"
                                      "3,4006381333932,EAN13\n"
                                      "4,12345,EAN\n"
                                      "5,CODE 39,Code39\n"
                                      "6,code 39,Code39\n"
                                      "7,AB\xC3\x87,Code128\n"
                                      "8,(01)09501101530003,EAN128\n"
                                      "9,1234567890127,ITF14\n"
                                      "10,12-34,PostnetZip\n"
                                      "11,x,Code93\n"
                                      "12,A\xC5\x81,Code128\n"
                                      "13,03600029145,UPCA\n"
                                      "14,036000291453,UPCA\n"
                                      "15," + Long + ",Code39\n"
                                      "16,7,EAN8\n"
                                      "17,1036000291452,UPCA\n"
                                      "18,0036000291452,UPCA\n");
    auto r = RunBarcd("check --csv " + ShellQuote(csv) +
                      " --field code --type-field type --width 300 --dpi 300");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out,
              "3: 4006381333932: EAN-13 check digit is 1, the text gives 2\n"
              "4: 12345: EAN needs 7, 8, 12 or 13 digits, not 5\n"
              "6: code 39: character 1 (\"c\") is not in Code 39, which has no lower case "
              "letters\n"
              "7: ?: field \"code\": character 3 \"\xC3\x87\" (U+00C7) is not in the character "
              "set of Code 128\n"
              "8: (01)09501101530003: warning: character 1 starts an application identifier in "
              "brackets: brackets are encoded as data (give the identifiers without them, or "
              "--gs1)\n"
              "9: 1234567890127: ITF-14 check digit is 8, the text gives 7 (a 13-digit ITF-14 "
              "text ends in its check digit)\n"
              "10: 12-34: character 3 (\"-\") is not a digit: POSTNET ZIP carries digits only\n"
              "11: ?: field \"type\": \"Code93\" is not a type (see barcd types)\n"
              "12: ?: field \"code\": character 2 \"\xC5\x81\" (U+0141) is not in the character "
              "set of Code 128\n"
              "14: 036000291453: UPC-A check digit is 2, the text gives 3\n"
              "15: " + Long + ": does not fit 937 pixels at 300 dpi: it needs 1084\n"
              "17: 1036000291452: UPC-A needs 11 or 12 digits (or 13 beginning with 0), not 13\n"
              "18 records: 7 can be drawn, 11 cannot\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
        << "nothing but the CSV file";
}

TEST(BarcdCheckTest, CleanRecordsExitZeroAndNamesAreCheckedAsBatchMakesThem) {
    const std::string dir = TempDir("barcd-check-clean");
    const std::string db = MakeSampleDatabase(dir);
    auto r = RunBarcd("check --db " + ShellQuote(db) +
                      " --table products --field code --type-field barcode_type -q");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "240 records: 240 can be drawn, 0 cannot\n");
    EXPECT_EQ(r.Err, "");

    // With --name the file names are made and compared, and nothing is written.
    r = RunBarcd("check --db " + ShellQuote(db) + " --table products --field code --type EAN13"
                 " --out-dir " + ShellQuote(dir + "/out") + " --name '{kind}.png'");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("records 1 and 2 would both write"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir + "/out"));

    // A PNG too large to make is a problem of the record.
    const std::string csv = WriteFile(dir, "wide.csv", "code\n" + std::string(60, 'W') + "\n");
    r = RunBarcd("check --csv " + ShellQuote(csv) + " --field code --type Code39 --width 6000"
                 " --dpi 600 --name '{#}.png'");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Out.find("1: WWW"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("pixels is too large: an image holds at most 32767 pixels each way"),
              std::string::npos) << r.Out;
    // As SVG or PDF it has no pixels to hold.
    for (const std::string name : {"{#}.svg", "{#}.pdf"}) {
        r = RunBarcd("check --csv " + ShellQuote(csv) + " --field code --type Code39 --width 6000"
                     " --dpi 600 --name '" + name + "'");
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Out;
    }

    // A file name of 255 bytes is made; one of 256 is the record's problem.
    const std::string names = WriteFile(dir, "names.csv", "code,n\n1," + std::string(251, 'a') +
                                                              "\n2," + std::string(252, 'b') + "\n");
    r = RunBarcd("check --csv " + ShellQuote(names) + " --field code --type Code39 --name '{n}.png'");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "2: ?: the file name \"" + std::string(252, 'b') +
                         ".png\" is longer than 255 bytes\n2 records: 1 can be drawn, 1 cannot\n");
    // A name with neither {#} nor a field is one file for every record.
    r = RunBarcd("check --csv " + ShellQuote(names) + " --field code --type Code39 --name same.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: --name \"same.png\": records 1 and 2 would both write same.png; nothing "
                     "was written (put {#} or a field that differs into the name)\n");
}

// The records a check names as failing are the ones a batch over the same data skips,
// whatever makes them fail, and the others are the files it writes.
TEST(BarcdCheckTest, CheckAndBatchNameTheSameRecords) {
    const std::string dir = TempDir("barcd-check-batch");
    const std::string mixed = WriteFile(dir, "mixed.csv",
                                        "code,type\n"
                                        "400638133393,EAN13\n"      // 1 good
                                        "4006381333932,EAN13\n"     // 2 wrong check digit
                                        "CODE 39,Code39\n"          // 3 good
                                        "code 39,Code39\n"          // 4 lower case
                                        "12A45,Interleaved2Of5\n"   // 5 a letter
                                        "1234567890123456,ITF14\n"  // 6 too long for ITF-14
                                        "12345678901234,EAN13\n"    // 7 too long for EAN-13
                                        ",EAN13\n" +                // 8 empty
                                            std::string(300, 'X') + ",Code128\n"  // 9 cut
                                        "96385074,EAN8\n");         // 10 good
    // Sized by the defaults, and at a width given.
    for (const std::string size : {"", " --width 600"}) {
        SCOPED_TRACE(size);
        const std::string data =
            " --csv " + ShellQuote(mixed) + " --field code --type-field type" + size;
        auto check = RunBarcd("check" + data + " -q");
        EXPECT_EQ(check.ExitCode, 1) << check.Err;
        std::vector<std::string> checked;
        std::istringstream lines(check.Out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(": ") != std::string::npos && std::isdigit(line[0]) &&
                line.find(" records: ") == std::string::npos)
                checked.push_back(line.substr(0, line.find(':')));
        EXPECT_EQ(checked, (std::vector<std::string>{"2", "4", "5", "6", "7", "8", "9"}))
            << check.Out;
        EXPECT_NE(check.Out.find("10 records: 3 can be drawn, 7 cannot"), std::string::npos);

        const std::string out = dir + "/out" + size;
        auto batch = RunBarcd("batch" + data + " --out-dir " + ShellQuote(out));
        EXPECT_EQ(batch.ExitCode, 1);
        std::vector<std::string> failed;
        std::istringstream errors(batch.Err);
        for (std::string line; std::getline(errors, line);)
            if (line.rfind("barcd: record ", 0) == 0)
                failed.push_back(line.substr(14, line.find(':', 14) - 14));
        EXPECT_EQ(failed, checked) << batch.Err;
        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator(out)) written.push_back(e.path().stem().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"1", "10", "3"}));
        EXPECT_NE(check.Out.find("\n8: \"\": the text is empty\n"), std::string::npos) << check.Out;
        EXPECT_NE(batch.Err.find("\nbarcd: record 8: the text is empty\n"), std::string::npos)
            << batch.Err;
        EXPECT_NE(batch.Err.find("10 records: 3 written, 7 failed"), std::string::npos)
            << batch.Err;
    }
}

// check --sheet judges each record on the sheet's label as batch --pdf --sheet prints it, and
// --label-size on a label of that size; nothing is written.
TEST(BarcdCheckTest, OnASheetCheckNamesTheRecordsTheSheetLeavesEmpty) {
    const std::string dir = TempDir("barcd-check-sheet");
    const std::string csv = WriteFile(dir, "codes.csv",
                                      "code,type\n"
                                      "400638133393,EAN13\n"
                                      "4006381333932,EAN13\n"
                                      "ABCDEFGHIJKLMNOP,Code39\n"
                                      "abc,Code39\n"
                                      "1540014128875,ITF14\n");
    const std::string data = " --csv " + ShellQuote(csv) + " --field code --type-field type";
    auto check = RunBarcd("check" + data + " --sheet a4-3x8 -q");
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(check.Out,
              "2: 4006381333932: EAN-13 check digit is 1, the text gives 2\n"
              "4: abc: character 1 (\"a\") is not in Code 39, which has no lower case letters\n"
              "5 records: 3 can be drawn, 2 cannot\n");
    // A label too narrow for ITF-14's module is said once, by both.
    const std::string narrow = "barcd: warning: ITF14: the module is 0.381 mm (6 pixels at 400 "
                               "dpi), below the 0.495 mm GS1 sets for ITF-14: the label is too "
                               "small for more\n";
    EXPECT_EQ(check.Err, narrow);
    const auto batch = RunBarcd("batch" + data + " --sheet a4-3x8 --pdf " + ShellQuote(dir + "/s.pdf"));
    EXPECT_EQ(batch.Err.find(narrow), batch.Err.rfind(narrow)) << batch.Err;
    EXPECT_NE(batch.Err.find(narrow), std::string::npos) << batch.Err;
    EXPECT_NE(batch.Err.find("5 records: 3 printed, 2 failed"), std::string::npos) << batch.Err;
    EXPECT_NE(batch.Err.find("barcd: record 2: "), std::string::npos);
    EXPECT_NE(batch.Err.find("barcd: record 4: "), std::string::npos);

    // A label too small for the long Code 39 text (at 400 dpi: the records hold ITF-14).
    check = RunBarcd("check" + data + " --label-size 10x10 -q");
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_NE(check.Out.find("3: ABCDEFGHIJKLMNOP: does not fit 125 pixels at 400 dpi: it needs "
                             "252\n"),
              std::string::npos)
        << check.Out;
    // 400 dpi whichever record is ITF-14, the first too; 600 without one.
    const struct {
        const char* Csv;
        const char* Line;
    } resolutions[] = {
        {"code,type\nABCDEFGHIJKLMNOP,Code39\n",
         "1: ABCDEFGHIJKLMNOP: does not fit 188 pixels at 600 dpi: it needs 252\n"},
        {"code,type\n1540014128875,ITF14\nABCDEFGHIJKLMNOP,Code39\n",
         "2: ABCDEFGHIJKLMNOP: does not fit 125 pixels at 400 dpi: it needs 252\n"},
    };
    for (const auto& c : resolutions) {
        const std::string records = WriteFile(dir, "dpi.csv", c.Csv);
        check = RunBarcd("check --csv " + ShellQuote(records) +
                         " --field code --type-field type --label-size 10x10 -q");
        EXPECT_NE(check.Out.find(c.Line), std::string::npos) << check.Out;
        fs::remove(records);
    }
    // A record that cannot be read stops the report a sheet is printed by: check names it as
    // it names a record, and says what batch would do; no records, nothing to check.
    const std::string wide = WriteFile(dir, "wide.csv", "code,n\n400638133393,a\n9638507,b,c\n");
    check = RunBarcd("check --csv " + ShellQuote(wide) + " --field code --type EAN13 --sheet "
                     "a4-3x8 -q");
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(check.Out, "2: ?: " + wide + ": line 3: 3 fields, the header has 2 (read with the "
                         "delimiter \",\")\n");
    EXPECT_EQ(check.Err, "barcd: 1 record cannot be read, and a label sheet is printed from every "
                         "record: batch would print no sheet, and no label was judged\n");
    const std::string none = WriteFile(dir, "none.csv", "code\n");
    check = RunBarcd("check --csv " + ShellQuote(none) + " --field code --type EAN13 --sheet a4-3x8");
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(check.Err, "barcd: " + none + " holds no records: there is nothing to check\n");
    fs::remove(wide);
    fs::remove(none);

    EXPECT_EQ(RunBarcd("check" + data + " --label-size 10").ExitCode, 2);
    EXPECT_EQ(RunBarcd("check" + data + " --label-size 10x10 --sheet a4-3x8").ExitCode, 2);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"codes.csv", "s.pdf"}));
}

// A query or file without records is an error wherever it is read, and nothing is written.
TEST(BarcdCheckTest, AnEmptyResultIsAnError) {
    const std::string dir = TempDir("barcd-empty");
    const std::string db = MakeSampleDatabase(dir);
    const std::string csv = WriteFile(dir, "empty.csv", "code\n");
    const std::string query =
        "--db " + ShellQuote(db) + " --sql 'SELECT code FROM products WHERE id < 0'";
    const std::string file = "--csv " + ShellQuote(csv);
    struct TCase {
        std::string Args;
        std::string Err;
    };
    const TCase cases[] = {
        {"render " + query + " --field code --type EAN13 -o " + dir + "/r.png",
         db + ": the query returned no records"},
        {"render " + file + " --field code --type EAN13 -o " + dir + "/r.png",
         csv + " holds no records"},
        {"explain " + file + " --field code --type EAN13", csv + " holds no records"},
        {"batch " + query + " --field code --type EAN13 --out-dir " + dir + "/out",
         db + ": the query returned no records: nothing was written"},
        {"check " + file + " --field code --type EAN13",
         csv + " holds no records: there is nothing to check"},
    };
    for (const TCase& c : cases) {
        const auto r = RunBarcd(c.Args);
        EXPECT_EQ(r.ExitCode, 1) << c.Args;
        EXPECT_EQ(r.Err, "barcd: " + c.Err + "\n") << c.Args;
        EXPECT_EQ(r.Out, "") << c.Args;
    }
    EXPECT_FALSE(fs::exists(dir + "/r.png"));
    EXPECT_FALSE(fs::exists(dir + "/out"));
}

}  // namespace

namespace {

// A vector format named for the files is drawn at 1200 dpi unless --dpi is given, and check
// judges it so, as batch writes it: 300 pixels at 96 dpi are too few for this text, at 1200
// dpi they are not.
// With --type-field, an option a type ignores is told once for each type of the records,
// named: the first record's and the last one's too; a record that failed has none.
TEST(BarcdCheckTest, OptionsIgnoredAreToldForEachTypeOfTheRecords) {
    const std::string dir = TempDir("barcd-check-ignored");
    const std::string csv = WriteFile(dir, "types.csv",
                                      "code,type\nABC123,Code128\n400638133393,EAN13\n"
                                      "x,Code93x\nABC,Code39\n");
    const auto r = RunBarcd("check --csv " + ShellQuote(csv) +
                            " --field code --type-field type --magnification 2 -q");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Err,
              "barcd: warning: Code128: --magnification 2 is clamped to 1.25: Code128 takes 0.2 "
              "to 1.25\n"
              "barcd: warning: Code39: --magnification is ignored: Code39 has no magnification "
              "(only Code128, EAN128 and EAN/UPC have one)\n");
}

TEST(BarcdCheckTest, AVectorNameIsJudgedAt1200DpiAsBatchWritesIt) {
    const std::string dir = TempDir("barcd-check-vector");
    const std::string csv = WriteFile(dir, "codes.csv", "code\nABCDEFGHIJKLMNOPQRST\n");
    const std::string data = "--csv " + ShellQuote(csv) + " --field code --type Code39 --width 300";
    const std::string tooNarrow = "does not fit 300 pixels at 96 dpi: it needs 304";
    const struct {
        std::string Args;
        std::string Says;
    } cases[] = {
        {"check " + data + " --name '{code}.svg'", "1 record: 1 can be drawn, 0 cannot"},
        {"check " + data + " --name '{code}.pdf' --dpi 96", tooNarrow},
        {"check " + data + " --name '{code}.png'", tooNarrow},
        {"batch " + data + " --name '{code}.svg' --out-dir " + ShellQuote(dir),
         "1 record: 1 written, 0 failed"},
        {"batch " + data + " --name '{code}.png' --out-dir " + ShellQuote(dir), tooNarrow},
    };
    for (const auto& c : cases) {
        const auto r = RunBarcd(c.Args);
        EXPECT_NE((r.Out + r.Err).find(c.Says), std::string::npos)
            << c.Args << "\n" << r.Out << r.Err;
    }
}

}  // namespace
