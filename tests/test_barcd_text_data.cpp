// barcd on data as shops and warehouses have it: product text beyond ASCII in fields no
// symbol uses, captions with the euro sign, spreadsheet exports split at ";", files in
// Windows-1252, lists of codes without a header, and data through a pipe.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Each test works in a folder named after itself, so names such as p.csv and o can be used again
// in several tests without one seeing the files of another. Paths given to barcd are built from
// Dir in full.
class BarcdTextDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test info is set while a test runs, SetUp included, so the name is available here.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("barcd-text-data-") + info->name());
    }
    std::set<std::string> Files(const std::string& folder) const {
        std::set<std::string> names;
        // A set makes the comparison independent of the order the folder is listed in. This form
        // of directory_iterator throws when the folder is missing, so a run that never made it
        // fails the test instead of looking like an empty one.
        for (const auto& e : fs::directory_iterator(Dir + "/" + folder))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string Dir;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;  // the sanitizer reserves terabytes of address space
#else
constexpr bool Sanitized = false;
#endif

// Two good 12-digit codes, with the euro sign as its three UTF-8 bytes in the note field. The code
// column is the one encoded, so the note should not matter to any run.
const std::string EuroCsv = "code,name,note\n400638133393,Tea,2 \xE2\x82\xAC\n590123412345,Milk,ok\n";

TEST_F(BarcdTextDataTest, TextNoSymbolUsesIsNeverLookedAt) {
    const std::string csv = WriteFile(Dir, "p.csv", EuroCsv);
    auto r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field code --type EAN13 --out-dir " +
                      ShellQuote(Dir + "/o"));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Without --name the files are named by record number, counted from 1.
    EXPECT_EQ(Files("o"), (std::set<std::string>{"1.png", "2.png"}));
    // check has to come to the same answer as batch on the same data.
    r = RunBarcd("check --csv " + ShellQuote(csv) + " --field code --type EAN13");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 records: 2 can be drawn, 0 cannot\n");

    // The same through a database, with bytes that are not UTF-8 at all in the unused field.
    const std::string db = MakeDatabase(Dir, "p.db", R"sql(
        CREATE TABLE p (code TEXT, name TEXT, note TEXT);
        INSERT INTO p VALUES ('400638133393', 'Tea', '2 €');
        INSERT INTO p VALUES ('590123412345', 'Milk', CAST(X'FFFE' AS TEXT));)sql");
    // The cast in the second INSERT keeps the bytes FF FE as they are and only calls them text, so
    // the note is not valid UTF-8. --name reads code, which leaves note unused here as well.
    r = RunBarcd("batch --db " + ShellQuote(db) + " --table p --field code --type EAN13 "
                 "--out-dir " + ShellQuote(Dir + "/d") + " --name '{code}.png'");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The name is the field as stored, without the check digit that the symbol adds.
    EXPECT_EQ(Files("d"), (std::set<std::string>{"400638133393.png", "590123412345.png"}));
}

TEST_F(BarcdTextDataTest, AUsedFieldOutsideTheCharacterSetIsThatRecordsError) {
    const std::string csv = WriteFile(Dir, "p.csv",
                                      "id,code\n1,ABC\n2,AB \xE2\x82\xAC\n3,\xC3\xA9\n4,X\xFFY\n5,DEF\n");
    auto r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field code --type Code39 --width 400 "
                      "--out-dir " + ShellQuote(Dir + "/o") + " --name '{id}.png' --jobs 1");
    // One failed record is enough for exit code 1, although the others are written.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("barcd: record 2: field \"code\": character 4 \"\xE2\x82\xAC\" (U+20AC) is "
                         "not in the character set of Code 39\n"),
              std::string::npos)
        << r.Err;
    // U+00E9 would fit in 8-bit text, so this record fails on the character set of Code 39 alone.
    EXPECT_NE(r.Err.find("barcd: record 3: field \"code\": character 1 \"\xC3\xA9\" (U+00E9) is "
                         "not in the character set of Code 39\n"),
              std::string::npos)
        << r.Err;
    // X is character 1, so the stray byte is character 2. It is shown as a byte because it forms
    // no character, and the message names --encoding since a legacy file is a likely cause.
    EXPECT_NE(r.Err.find("barcd: record 4: field \"code\": character 2 (byte 0xFF) is not UTF-8 "
                         "(for data in another encoding, name it: --encoding windows-1252)\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("5 records: 2 written, 3 failed"), std::string::npos) << r.Err;
    // Records 1 and 5 stand before and after the bad ones, so this shows that a failure neither
    // stops the run nor leaves a file of its own.
    EXPECT_EQ(Files("o"), (std::set<std::string>{"1.png", "5.png"}));

    r = RunBarcd("render --csv " + ShellQuote(csv) + " --record 2 --field code --type Code128 -o " +
                 ShellQuote(Dir + "/one.png"));
    EXPECT_EQ(r.ExitCode, 1);
    // With a single record the message is all there is on standard error, and no file is left at
    // the output path.
    EXPECT_EQ(r.Err, "barcd: record 2: field \"code\": character 4 \"\xE2\x82\xAC\" (U+20AC) is not "
                     "in the character set of Code 128\n");
    EXPECT_FALSE(fs::exists(Dir + "/one.png"));
    // explain shows what the component draws of it: the character 8-bit text cannot hold
    // comes as one no symbology encodes.
    r = RunBarcd("explain --csv " + ShellQuote(csv) + " --record 2 --field code --type Code128");
    // The record that render refuses is not an error for explain: it exits with 0 and puts the
    // problem in its JSON.
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["problemKind"], "CannotEncode") << r.Out;
    // The position is still 4, as in the message from render: the three bytes of the euro sign
    // count as one character after A, B and the space.
    EXPECT_EQ(json::parse(r.Out)["problemPosition"], 4) << r.Out;
}

TEST_F(BarcdTextDataTest, CaptionsAndFileNamesTakeAnyText) {
    // The text operation the caption is drawn with carries the euro sign.
    auto r = RunBarcd("explain --type EAN13 --text 400638133393 --caption '2 \xE2\x82\xAC'");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const json host = json::parse(r.Out)["host"];
    // The size is checked before host[0] is read, because indexing a const json array past its end
    // is undefined. It also shows that the caption is the only operation in the list.
    ASSERT_EQ(host.size(), 1u) << r.Out;
    EXPECT_EQ(host[0]["op"], "text");
    EXPECT_EQ(host[0]["text"], "2 \xE2\x82\xAC");
    r = RunBarcd("render --type EAN13 --text 400638133393 --caption '2 \xE2\x82\xAC' -o " +
                 ShellQuote(Dir + "/euro.png"));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // No warning here means that a face has the euro sign, in contrast to the character in the
    // next run.
    EXPECT_EQ(r.Err, "");

    // A character none of the faces has is drawn as a box, and said.
    r = RunBarcd("render --type EAN13 --text 400638133393 --caption '\xE6\x97\xA5' -o " +
                 ShellQuote(Dir + "/box.png"));
    // A missing glyph is a warning only: the symbol is drawn and the exit code stays 0.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "barcd: warning: the caption's character \"\xE6\x97\xA5\" (U+65E5) is in none "
                     "of the fonts barcd draws with: it is drawn as an empty box\n");

    // A file in Windows-1252: its captions and file names come out as the text they are.
    const std::string csv =
        WriteFile(Dir, "legacy.csv", "code;name\n400638133393;Caf\xE9 \x80" "2\n590123412345;Tee \x96 gr\xFCn\n");
    // In Windows-1252 the bytes E9, 80, 96 and FC are é, the euro sign, an en dash and ü. In the
    // literal above, the string is closed after \x80 because the hex escape would otherwise take
    // in the 2 that follows. No delimiter is named, so the semicolon has to be found in this
    // encoding too.
    r = RunBarcd("batch --csv " + ShellQuote(csv) + " --encoding windows-1252 --field code "
                 "--caption-field name --type EAN13 --out-dir " + ShellQuote(Dir + "/o") +
                 " --name '{name}.png'");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The names on disk are UTF-8, whatever the encoding of the data they came from.
    EXPECT_EQ(Files("o"), (std::set<std::string>{"Café €2.png", "Tee – grün.png"}));
    r = RunBarcd("explain --csv " + ShellQuote(csv) + " --encoding windows-1252 --field code "
                 "--caption-field name --type EAN13 --record 2");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Record 2 again, this time as the caption text that is drawn, so file names and captions are
    // both seen to go through the conversion.
    EXPECT_EQ(json::parse(r.Out)["host"][0]["text"], "Tee – grün");
}

TEST_F(BarcdTextDataTest, ReportLabelsTakeAnyTextAndSayWhatNoFaceHas) {
    // The report refers to names.csv without a folder, so the two files are written side by side.
    WriteFile(Dir, "names.csv", "name\nTee \xE2\x80\x93 gr\xC3\xBCn\n\xE6\x97\xA5\xE6\x9C\xAC\n");
    const std::string report = WriteFile(Dir, "names.json", R"({"barcd": "report", "version": 1,
      "object": {"class": "TQuickRep", "name": "R", "properties": {"DataSet": "C"},
        "children": [{"class": "TCSVDataSet", "name": "C",
                      "properties": {"FileName": "names.csv", "Active": true}},
                     {"class": "TQRBand", "properties": {"BandType": "rbDetail", "Size": {"Height": 20}},
                      "children": [
                        {"class": "TQRLabel", "name": "L",
                         "properties": {"Caption": "Preis \u20ac", "Size": {"Width": 60, "Height": 8}}},
                        {"class": "TQRDBText", "name": "N",
                         "properties": {"DataSet": "C", "DataField": "name",
                                        "Size": {"Top": 10, "Width": 60, "Height": 8}}}]}]}})");
    const std::string pdf = Dir + "/names.pdf";
    const TCommandResult r =
        RunBarcd("report " + ShellQuote(report) + " -o " + ShellQuote(pdf) + " --quiet");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Record 2 holds two characters that no face has, but the warning names only the first. It
    // gives the page, the record and the component's name, and --quiet does not hold it back.
    EXPECT_EQ(r.Err, "barcd: warning: page 1, record 2, N: the character \"\xE6\x97\xA5\" (U+65E5) "
                     "is in none of the fonts barcd draws with: it is drawn as an empty box\n");
    // pdftotext can give these characters back only if the PDF holds them as text that maps to
    // Unicode, not just as shapes. The dash sends its output to standard output.
    const TCommandResult text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
    EXPECT_NE(text.Out.find("Preis \xE2\x82\xAC"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Tee \xE2\x80\x93 gr\xC3\xBCn"), std::string::npos) << text.Out;
}

// A caption character no font has: a fixed caption's is told once for the run, a caption
// field's for each record drawn with it (not for one that failed).
TEST_F(BarcdTextDataTest, ACaptionCharacterNoFontHasIsToldOnceForEachCaption) {
    // Both records have the same caption character. The second code ends in 2 where the check
    // digit of 400638133393 is 1, so that record fails.
    const std::string csv = WriteFile(Dir, "glyphs.csv", "code,name\n400638133393,\xE6\x97\xA5\n"
                                                         "4006381333932,\xE6\x97\xA5\n");
    const std::string warning = "warning: the caption's character \"\xE6\x97\xA5\" (U+65E5) is in "
                                "none of the fonts barcd draws with: it is drawn as an empty box\n";
    const std::string failed = "2: 4006381333932: EAN-13 check digit is 1, the text gives 2\n";
    // Out is what comes before the summary line, Err the whole of standard error. A fixed caption
    // belongs to no record, so its warning goes to standard error; a field's warning goes into the
    // line of its record. Record 2 shows only its check digit error in both cases.
    const struct {
        std::string Caption, Out, Err;
    } cases[] = {
        {"--caption \xE6\x97\xA5", failed, "barcd: " + warning},
        {"--caption-field name", "1: 400638133393: " + warning + failed, ""},
    };
    for (const auto& c : cases) {
        const auto r = RunBarcd("check --csv " + ShellQuote(csv) + " --field code --type EAN13 " +
                                c.Caption + " -q");
        // The exit code is 1 because of the failed record, not because of the warning.
        EXPECT_EQ(r.ExitCode, 1) << c.Caption;
        EXPECT_EQ(r.Out, c.Out + "2 records: 1 can be drawn, 1 cannot\n") << c.Caption;
        EXPECT_EQ(r.Err, c.Err) << c.Caption;
    }
}

TEST_F(BarcdTextDataTest, SpreadsheetExportsAndListsWithoutAHeader) {
    // Split at ";" by default, found in the file.
    const std::string semicolons =
        WriteFile(Dir, "export.csv", "\xEF\xBB\xBF" "code;name\r\n400638133393;Tea, black\r\n"
                                     "590123412345;\"Milk;\r\n1 l\"\r\n");
    // The byte order mark must not become part of the first field's name, or --field code would
    // not be found. The comma in "Tea, black" must not be taken for the delimiter, and the quoted
    // field holds both a semicolon and a line break, yet belongs to one record.
    auto r = RunBarcd("check --csv " + ShellQuote(semicolons) + " --field code --type EAN13");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "2 records: 2 can be drawn, 0 cannot\n");
    // Named otherwise, the messages say how barcd read the file.
    r = RunBarcd("check --csv " + ShellQuote(semicolons) + " --delimiter , --field code --type EAN13");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: " + semicolons + ": line 2: 2 fields, the header has 1 (read with the "
                     "delimiter \",\")\n");
    // This file has no comma at all, so each line is one field and the file reads without
    // complaint. What fails is the field name given on the command line, hence exit code 2, and
    // the message can suggest the delimiter that fits.
    const std::string plain = WriteFile(Dir, "plain.csv", "code;name\n400638133393;Tea\n");
    r = RunBarcd("check --csv " + ShellQuote(plain) + " --delimiter , --field code --type EAN13");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, "barcd: --field: " + plain + " has no field \"code\"; its fields are "
                     "code;name (read with the delimiter \",\"; try --delimiter ;)\n");

    // A list of codes keeps its first code as a record.
    const std::string list = WriteFile(Dir, "list.csv", "400638133393\n590123412345\n");
    // Without a header the fields go by number from 1, both for --field and inside --name.
    r = RunBarcd("batch --csv " + ShellQuote(list) + " --no-header --field 1 --type EAN13 "
                 "--out-dir " + ShellQuote(Dir + "/o") + " --name '{1}.png'");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Files("o"), (std::set<std::string>{"400638133393.png", "590123412345.png"}));
    // With --lines, {n} is the record's number and {line} the text of the line itself.
    r = RunBarcd("batch --lines " + ShellQuote(list) + " --type EAN13 --out-dir " +
                 ShellQuote(Dir + "/l") + " --name '{n}-{line}.svg'");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Files("l"), (std::set<std::string>{"1-400638133393.svg", "2-590123412345.svg"}));
}

TEST_F(BarcdTextDataTest, DataAndTextThroughPipes) {
    // These commands are shell pipelines, so the path of barcd is quoted once here and built into
    // each of them.
    const std::string barcd = ShellQuote(BARCD_EXE);
    // Folder has to match the --out-dir inside Command, and each case has its own, so a file can
    // only come from its own run. The doubled backslashes leave \n and \r for printf to turn into
    // line ends.
    const struct {
        const char* Name;
        std::string Command;
        std::string Folder;
        std::set<std::string> Files;
    } cases[] = {
        {"/dev/stdin", "printf 'code\\n400638133393\\n' | " + barcd + " batch --csv /dev/stdin "
                       "--field code --type EAN13 --out-dir " + ShellQuote(Dir + "/a"),
         "a", {"1.png"}},
        {"--csv -", "printf 'code;id\\n400638133393;7\\n590123412345;8\\n' | " + barcd +
                        " batch --csv - --field code --type EAN13 --jobs 4 --name '{id}.png' "
                        "--out-dir " + ShellQuote(Dir + "/b"),
         "b", {"7.png", "8.png"}},
        {"--lines -", "printf '400638133393\\r\\n590123412345\\n' | " + barcd +
                          " batch --lines - --type EAN13 --out-dir " + ShellQuote(Dir + "/c"),
         "c", {"1.png", "2.png"}},
        {"one byte", "printf '7' | " + barcd + " batch --lines - --type Code39 --out-dir " +
                         ShellQuote(Dir + "/e"),
         "e", {"1.png"}},
        {"a file with standard input closed", "printf '7\\n' > " + ShellQuote(Dir + "/one.txt") +
                                                  " && " + barcd + " batch --lines " +
                                                  ShellQuote(Dir + "/one.txt") +
                                                  " --type Code39 --out-dir " +
                                                  ShellQuote(Dir + "/f") + " <&-",
         "f", {"1.png"}},
        {"a named pipe with standard input closed",
         "mkfifo " + ShellQuote(Dir + "/fifo") + " && (printf '7\\n' > " + ShellQuote(Dir + "/fifo") +
             " &) && " + barcd + " batch --lines " + ShellQuote(Dir + "/fifo") +
             " --type Code39 --out-dir " + ShellQuote(Dir + "/g") + " <&-",
         "g", {"1.png"}},
    };
    // The carriage return in the --lines case must be dropped, or the code would not be 12 digits,
    // and "one byte" has a last line without an end. With standard input closed by <&-, the next
    // file opened can get descriptor 0, and it must still be read as the file it is. The named
    // pipe is written in the background because opening it for writing waits for a reader.
    for (const auto& c : cases) {
        const TCommandResult r = RunCommand(c.Command);
        EXPECT_EQ(r.ExitCode, 0) << c.Name << ": " << r.Err;
        EXPECT_EQ(Files(c.Folder), c.Files) << c.Name;
    }
    // Standard input that cannot be read is told at once, not tried again for ever.
    const TCommandResult dir = RunCommand("timeout 60 " + barcd + " batch --lines - --type EAN13 " +
                                          "--out-dir " + ShellQuote(Dir + "/d") + " < " +
                                          ShellQuote(Dir));
    // timeout exits with 124 when the time runs out, so a read that is repeated for ever fails
    // here instead of hanging the tests.
    EXPECT_EQ(dir.ExitCode, 1);
    EXPECT_EQ(dir.Err, "barcd: standard input: cannot be read: Is a directory\n");
    const TCommandResult closed = RunCommand(barcd + " batch --lines - --type EAN13 --out-dir " +
                                             ShellQuote(Dir + "/d") + " <&-");
    EXPECT_EQ(closed.ExitCode, 1);
    // Here descriptor 0 does not exist at all, so the reason is a bad descriptor instead of the
    // directory.
    EXPECT_EQ(closed.Err, "barcd: standard input: cannot be read: Bad file descriptor\n");
    // A temporary file that cannot take what comes in (here a file-size limit, as a full disk
    // would) is told at once, not written again for ever.
    const TCommandResult full = RunCommand(
        "seq 100000 | (ulimit -f 64; trap '' XFSZ; timeout 60 " + barcd +
        " check --lines - --type Code39)");
    // seq writes about 589 kB, far more than the limit of 64 blocks allows. The trap makes the
    // shell ignore SIGXFSZ, and barcd inherits that: without it the signal would end the process
    // before the failed write could be reported.
    EXPECT_EQ(full.ExitCode, 1);
    EXPECT_EQ(full.Err, "barcd: standard input: cannot be kept in a temporary file: File too large\n");

    // One text in, one symbol out.
    TCommandResult r = RunCommand("printf '400638133393\\n' | " + barcd +
                                  " render --type EAN13 --text - -o - --format png > " +
                                  ShellQuote(Dir + "/piped.png"));
    // printf sends a line end after the code, which must not count as part of the text.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const auto decoded = DecodeWithZbar(Dir + "/piped.png");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Text, "4006381333931");
    r = RunCommand("printf 'CODE 39' | " + barcd + " explain --type Code39 --text - --width 400");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["encoded"], "CODE 39");
    r = RunBarcd("render --type EAN13 --text 400638133393 -o -");
    EXPECT_EQ(r.ExitCode, 2);
    // A dash has no file extension to take the format from, so it has to be given.
    EXPECT_EQ(r.Err, "barcd: -o -: give --format png, svg or pdf to write to standard output\n");

    // A report as one PDF through a pipe; what it says goes to standard error then.
    r = RunCommand("(" + barcd + " report " + ShellQuote(ExampleFile("gallery.json")) +
                   " --dpi 100 -o - --format pdf | pdfinfo -)");
    // The exit code of a pipeline is that of its last command, so this one is pdfinfo's and shows
    // that it could read the PDF. The parentheses put both programs' standard error into r.Err.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Pages:           1\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "standard output: 1 page, 1 record\n");
    r = RunBarcd("report " + ShellQuote(ExampleFile("gallery.json")) + " -o -");
    EXPECT_EQ(r.ExitCode, 2);
    // PDF is the only choice offered here, while a single symbol can also go out as PNG or SVG.
    EXPECT_EQ(r.Err, "barcd: -o -: give --format pdf to write the report to standard output (PNG "
                     "pages go to files)\n");
}

TEST_F(BarcdTextDataTest, DataOptionsThatCannotBeAreUsageErrors) {
    // The data is good, so each failure below comes from the options alone.
    const std::string csv = WriteFile(Dir, "p.csv", EuroCsv);
    const std::string base = "check --field code --type EAN13 ";
    // Says is a part of the message, not all of it. UTF-16 is a real encoding, but it does not
    // keep ASCII characters as single bytes, so it gets the same answer as a name that does not
    // exist.
    const struct {
        std::string Args;
        std::string Says;
    } cases[] = {
        {"--csv " + ShellQuote(csv) + " --encoding utf-16",
         "barcd: --encoding: \"utf-16\" is not an encoding barcd can read (utf-8, windows-1252, "
         "latin1, or another iconv knows that keeps ASCII)\n"},
        {"--csv " + ShellQuote(csv) + " --encoding no-such-code",
         "barcd: --encoding: \"no-such-code\" is not an encoding barcd can read (utf-8, "
         "windows-1252, latin1, or another iconv knows that keeps ASCII)\n"},
        {"--csv " + ShellQuote(csv) + " --delimiter '::'",
         "barcd: --delimiter: \"::\" is not one: give , ; tab, auto or another single character\n"},
        {"--lines " + ShellQuote(csv) + " --delimiter ';'", "--delimiter requires --csv"},
        {"--lines - --csv -", "excludes"},
        {"--csv " + ShellQuote(Dir + "/missing.csv"), "missing.csv: no such file"},
    };
    for (const auto& c : cases) {
        const TCommandResult r = RunBarcd(base + c.Args);
        // The cases mix bad values, options that exclude each other and a missing file, so only a
        // non-zero exit code is asked for.
        EXPECT_NE(r.ExitCode, 0) << c.Args;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << "\n" << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

TEST_F(BarcdTextDataTest, AValueOver16MiBIsItsRecordsErrorInLittleMemory) {
    // 96 MiB of blob between two good records, and 500 MB a query makes, read by barcd in at
    // most 80 MB of address space.
    const std::string db = MakeDatabase(Dir, "big.db", R"sql(
        CREATE TABLE big (code TEXT, data BLOB);
        INSERT INTO big VALUES ('400638133393', x'00');
        INSERT INTO big VALUES ('590123412345', zeroblob(100663296));
        INSERT INTO big VALUES ('4006381', x'01');)sql");
    // ulimit -v counts in KiB, so 80000 is about 82 MB and the 96 MiB value cannot be held even
    // once. The limit is set in the shell that runs barcd and does not bind the test itself. Under
    // the sanitizer it is left out, and only the messages are checked.
    const std::string limit = Sanitized ? "" : "ulimit -v 80000; ";
    TCommandResult r = RunCommand(limit + ShellQuote(BARCD_EXE) + " check --db " + ShellQuote(db) +
                                  " --table big --field code --type EAN13 --jobs 1");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    // The record fails although the large value is in data, a field the symbol does not use, and
    // the question mark stands where its code would be shown. Record 3 is still read and counted,
    // so a table can be read past such a row.
    EXPECT_EQ(r.Out, "2: ?: field \"code\": the record holds a value larger than the 16 MiB values "
                     "are read up to\n3 records: 2 can be drawn, 1 cannot\n");
    // A query cannot step past such a row: the record says so.
    r = RunCommand(limit + ShellQuote(BARCD_EXE) + " check --db " + ShellQuote(db) +
                   " --sql 'SELECT * FROM big' --field code --type EAN13 --jobs 1");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    // The same rows through a query end at record 2: the third is never reached, so the total is 2
    // records instead of 3.
    EXPECT_EQ(r.Out, "2: ?: field \"code\": the record holds a value larger than the 16 MiB values "
                     "are read up to; the query cannot be read past it\n"
                     "2 records: 1 can be drawn, 1 cannot\n");
    // 500 MB made by the query itself, in the same 80 MB.
    r = RunCommand(limit + ShellQuote(BARCD_EXE) + " check --db " + ShellQuote(db) +
                   " --sql \"SELECT code, zeroblob(500000000) AS data FROM big\" --field code"
                   " --type EAN13 --jobs 1");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    // Each row of this query carries the large value, so the first one already ends the run and no
    // record can be drawn.
    EXPECT_EQ(r.Out, "1: ?: field \"code\": the record holds a value larger than the 16 MiB values "
                     "are read up to; the query cannot be read past it\n"
                     "1 record: 0 can be drawn, 1 cannot\n");
    // The database holds the 96 MiB value on disk, so it is removed as soon as it has been used.
    fs::remove(db);
}

}  // namespace
