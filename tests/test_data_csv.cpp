// CSV files as data sets: quoting, line breaks inside quotes, byte order mark, CRLF, short
// rows and the other errors, moving both ways.
#include <gtest/gtest.h>

#include <functional>

#include "platform/data/CSVDataSet.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Writes small CSV files, reads them through a TCSVDataSet and compares either the records or the
// error message with the expected text. ReadAll flattens the records into one string, and ErrorOf
// turns an EDatabaseError into its message, with a fixed text when nothing was thrown, so success
// and failure are compared in the same way; other exceptions pass through it. Within a test the
// fixture's one data set serves several files in turn and is closed in between, because its
// delimiter cannot change while it is open.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

// Every record as "a|b|c", one per line.
std::string ReadAll(TCSVDataSet& csv) {
    std::string all;
    // Starts from the first record wherever the cursor stands, and leaves the data set at its end.
    for (csv.First(); !csv.GetEof(); csv.Next()) {
        // The bar goes between fields only, so an empty last field shows as a line ending in a
        // bar. Line breaks inside a value are copied as they are.
        for (int i = 0; i < csv.FieldCount(); ++i)
            all += (i ? "|" : "") + csv.GetFields()[i]->GetAsString();
        all += "\n";
    }
    return all;
}

class CSVTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("csv_") + info->name());
    }
    // Returns the fixture's own data set, not a new one, and overwrites the same file each time.
    // Close it before a second call.
    TCSVDataSet& Open(const std::string& bytes, char delimiter = ',') {
        Csv.SetFileName(WriteFile(Dir, "data.csv", bytes));
        Csv.SetDelimiter(delimiter);
        Csv.Open();
        return Csv;
    }
    std::string Dir;
    TCSVDataSet Csv{nullptr};
};

// A doubled quote inside quotes stands for one, so 4"" is read as 4", and a pair of quotes alone
// is an empty field. Values stay text, which keeps the zeros of 00123.
TEST_F(CSVTest, QuotedFieldsHoldDelimitersQuotesAndLineBreaks) {
    auto& csv = Open(
        "code,name,note\n"
        "00123,\"Screws, 4\"\" long\",plain\n"
        "\"0042\",\"two\nlines\",\"\"\n"
        "7,\"crlf\r\ninside\",last\n");
    // Stops the test here if the header was split wrongly, before fields are taken by index.
    ASSERT_EQ(csv.FieldCount(), 3);
    EXPECT_EQ(csv.GetFields()[1]->GetFieldName(), "name");
    EXPECT_EQ(csv.GetFields()[1]->GetDataType(), TFieldType::ftString);
    EXPECT_EQ(ReadAll(csv),
              "00123|Screws, 4\" long|plain\n"
              "0042|two\nlines|\n"
              "7|crlf\r\ninside|last\n");
    // Three records although the data covers five lines: the breaks inside quotes do not end a
    // record.
    EXPECT_EQ(csv.GetRecordCount(), 3);
}

TEST_F(CSVTest, ByteOrderMarkCrlfAndMissingLastLineBreak) {
    // The mark is a literal of its own because "c" is a hex digit: joined to "code", the last
    // escape would swallow it. The third variant has empty lines between and after the records,
    // which are not records.
    const std::string variants[] = {
        "\xEF\xBB\xBF" "code,name\r\n0012,Caf\xC3\xA9\r\n34,Tea\r\n",
        "code,name\n0012,Caf\xC3\xA9\n34,Tea",
        "\xEF\xBB\xBF" "code,name\r\n0012,Caf\xC3\xA9\r\n\r\n34,Tea\r\n\r\n",
    };
    for (const auto& bytes : variants) {
        Csv.Close();
        auto& csv = Open(bytes);
        EXPECT_EQ(csv.GetFields()[0]->GetFieldName(), "code") << "no mark in the first name";
        // The two UTF-8 bytes of the accented letter come out as one byte, E9, since field text is
        // 8-bit.
        EXPECT_EQ(ReadAll(csv), "0012|Caf\xE9\n34|Tea\n");
        EXPECT_EQ(csv.GetRecordCount(), 2);
    }
}

// A line ends in LF, CRLF or a lone CR, also after a quoted field and at the end of the
// file; inside quotes each is data. Lines are counted alike for every kind.
TEST_F(CSVTest, LinesEndInLfCrlfOrALoneCr) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Records;
        long Count;
    };
    // CR followed by LF is one line end, not two. In "code,name\r\r\n\n1,Tea" the first CR ends
    // the header, and CRLF and LF make two empty lines, both skipped. In "1,\r" the comma still
    // opens a second field, an empty one, so the record is complete.
    const TCase cases[] = {
        {"LF", "code,name\n1,Tea\n2,Milk\n", "1|Tea\n2|Milk\n", 2},
        {"CRLF", "code,name\r\n1,Tea\r\n2,Milk\r\n", "1|Tea\n2|Milk\n", 2},
        {"CR", "code,name\r1,Tea\r2,Milk\r", "1|Tea\n2|Milk\n", 2},
        {"each kind", "code,name\r1,Tea\n2,Milk\r\n3,Rum", "1|Tea\n2|Milk\n3|Rum\n", 3},
        {"no line end at the end", "code,name\r1,Tea\r2,Milk", "1|Tea\n2|Milk\n", 2},
        {"empty lines of each kind", "code,name\r\r\n\n1,Tea\r\r2,Milk\n\r", "1|Tea\n2|Milk\n", 2},
        {"after quotes", "code,name\r\"1\",\"Tea\"\r\"2\",\"Milk\"\r\n\"3\",\"Rum\"\r",
         "1|Tea\n2|Milk\n3|Rum\n", 3},
        {"an empty last field", "code,name\r1,\r2,\r\n", "1|\n2|\n", 2},
        {"in quotes", "code,name\r1,\"a\rb\"\r2,\"c\r\nd\ne\"\r", "1|a\rb\n2|c\r\nd\ne\n", 2},
    };
    for (const TCase& c : cases) {
        Csv.Close();
        auto& csv = Open(c.Bytes);
        ASSERT_EQ(csv.FieldCount(), 2) << c.Name;
        EXPECT_EQ(csv.GetFields()[1]->GetFieldName(), "name") << c.Name;
        EXPECT_EQ(ReadAll(csv), c.Records) << c.Name;
        EXPECT_EQ(csv.GetRecordCount(), c.Count) << c.Name;
    }
    // The fifth line is one field short, however the lines before it end.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        Csv.Close();
        const std::string path = WriteFile(Dir, "short.csv", "a,b" + end + "1,\"x" + end + "y\"" +
                                                                 end + "3,4" + end + "5" + end);
        Csv.SetFileName(path);
        // Reads to the end as well as opening, so the error is caught whether it comes with the
        // opening or with a later record.
        EXPECT_EQ(ErrorOf([&] {
                      Csv.Open();
                      while (!Csv.GetEof()) Csv.Next();
                  }),
                  path + ": line 5: 1 field, the header has 2 (read with the delimiter \",\")")
            << "line end " << (end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF");
    }
}

TEST_F(CSVTest, OtherDelimiters) {
    // With another delimiter the comma is plain data and needs no quotes.
    EXPECT_EQ(ReadAll(Open("code;name\n1;x,y\n2;\"a;b\"\n", ';')), "1|x,y\n2|a;b\n");
    Csv.Close();
    EXPECT_EQ(ReadAll(Open("code\tname\n00123\t\"a\tb\"\n", '\t')), "00123|a\tb\n");
    Csv.Close();
    // The setter takes a quote; it is Open that refuses it, with the file's name in the message.
    Csv.SetDelimiter('"');
    EXPECT_EQ(ErrorOf([&] { Csv.Open(); }),
              Csv.GetFileName() + ": the delimiter cannot be a quote or a line break");

    // As files and options give it: one character, "tab" or "auto".
    struct TText {
        std::string Given;
        char Delimiter;
        std::string Shown;
    };
    const TText texts[] = {{";", ';', ";"}, {"|", '|', "|"},          {"tab", '\t', "\t"},
                           {"auto", TCSVDataSet::AutoDelimiter, "auto"}, {",", ',', ","}};
    for (const TText& t : texts) {
        Csv.SetDelimiterText(t.Given);
        EXPECT_EQ(Csv.GetDelimiter(), t.Delimiter) << t.Given;
        // While the data set is closed, the used delimiter is just the one that was set, even when
        // that is the automatic choice.
        EXPECT_EQ(Csv.GetUsedDelimiter(), t.Delimiter) << t.Given;
        EXPECT_EQ(Csv.GetDelimiterText(), t.Shown) << t.Given;
    }
    struct TBad {
        std::string Given;
        std::string Shown;  // in the message, control characters escaped
    };
    // The words are matched exactly, so "TAB" is refused as three characters. A single NUL is
    // refused although it is one character, and is shown escaped so that the message stays
    // readable.
    const TBad bad[] = {{"", ""}, {";;", ";;"}, {std::string(1, '\0'), "\\x00"}, {"TAB", "TAB"}};
    for (const TBad& b : bad) {
        try {
            Csv.SetDelimiterText(b.Given);
            // Reached only when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << "took \"" << b.Shown << "\"";
        } catch (const EPropertyError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "takes one character, \"tab\" or \"auto\", not \"" + b.Shown + "\"");
        }
        // A refused text must leave the delimiter alone; the comma is the last one taken in the
        // loop above.
        EXPECT_EQ(Csv.GetDelimiter(), ',');
    }
    // Open, the delimiter is the one the file is read with until it closes.
    Csv.SetDelimiterText("auto");
    Open("a;b\n1;2\n", TCSVDataSet::AutoDelimiter);
    EXPECT_EQ(Csv.GetUsedDelimiter(), ';');
    EXPECT_EQ(ErrorOf([&] { Csv.SetDelimiter(','); }),
              Csv.GetFileName() + ": close the data set before changing its Delimiter");
    Csv.Close();
    // Closing forgets the semicolon that was found, so the next file is judged afresh.
    EXPECT_EQ(Csv.GetUsedDelimiter(), TCSVDataSet::AutoDelimiter);
}

TEST_F(CSVTest, ErrorsNameTheFileAndTheLine) {
    struct Case {
        std::string bytes;
        std::string expected;  // after "<file>: "
    };
    const Case cases[] = {
        {"a,b,c,d\n1,2,3,4\n\"two\nlines\",2,3,4\n5,6,7\n",
         "line 5: 3 fields, the header has 4 (read with the delimiter \",\")"},
        {"a,b\n1,2,3\n", "line 2: 3 fields, the header has 2 (read with the delimiter \",\")"},
        {"a,b\n1\n", "line 2: 1 field, the header has 2 (read with the delimiter \",\")"},
        // Empty lines between records count one line each, whatever ends them.
        {"a,b\n1,2\n\n\n1\n", "line 5: 1 field, the header has 2 (read with the delimiter \",\")"},
        {"a,b\r\n1,2\r\n\r\n1\r\n",
         "line 4: 1 field, the header has 2 (read with the delimiter \",\")"},
        {"a,b\r1,2\r\r1\r", "line 4: 1 field, the header has 2 (read with the delimiter \",\")"},
        {"a,b\n1,\"open\n2,3\n", "line 2: a quoted field is not closed before the end of the file"},
        {"a,b\n1,\"x\"y\n", "line 2: text after the closing quote of field 2"},
        {"", "the file is empty; its first line must name the fields"},
    };
    for (const auto& c : cases) {
        Csv.Close();
        const std::string path = WriteFile(Dir, "bad.csv", c.bytes);
        Csv.SetFileName(path);
        const std::string error = ErrorOf([&] {
            Csv.Open();
            while (!Csv.GetEof()) Csv.Next();
        });
        EXPECT_EQ(error, path + ": " + c.expected) << c.bytes;
    }
    Csv.Close();
    // A missing file has no line to name, so the message holds only its path.
    const std::string missing = Dir + "/missing.csv";
    Csv.SetFileName(missing);
    EXPECT_EQ(ErrorOf([&] { Csv.Open(); }), missing + ": no such file");
}

TEST_F(CSVTest, TheDelimiterFoundIsJudgedOnTheFirstLineAndTheTwentyAfterIt) {
    // Commas split the first lines in 3, semicolons in 2; a line that does not split in 3
    // decides for the semicolon only among the lines looked at.
    auto lines = [](int same, const std::string& then) {
        std::string bytes;
        // By commas this line gives "x", "y" and "z;w"; by semicolons "x,y,z" and "w".
        for (int i = 0; i < same; ++i) bytes += "x,y,z;w\n";
        return bytes + then + "\n";
    };
    const struct {
        std::string Bytes;
        std::string Says;  // "" when it reads, with the semicolon
    } cases[] = {
        {lines(20, "x,y;w"), ""},
        {lines(21, "x,y;w"), "line 22: 2 fields, the header has 3 (read with the delimiter \",\")"},
        // One field a line splits nothing, so the semicolon that split the first line wins.
        {"a;b\nc\n", "line 2: 1 field, the header has 2 (read with the delimiter \";\")"},
    };
    for (const auto& c : cases) {
        Csv.Close();
        Csv.SetFileName(WriteFile(Dir, "data.csv", c.Bytes));
        Csv.SetDelimiter(TCSVDataSet::AutoDelimiter);
        const std::string error = ErrorOf([&] {
            Csv.Open();
            while (!Csv.GetEof()) Csv.Next();
        });
        if (c.Says.empty()) {
            EXPECT_EQ(error, "(no error)") << c.Bytes;
            EXPECT_EQ(Csv.GetUsedDelimiter(), ';') << c.Bytes;
            // 21 lines less the header.
            EXPECT_EQ(Csv.GetRecordCount(), 20) << c.Bytes;
        } else {
            EXPECT_EQ(error, Csv.GetFileName() + ": " + c.Says) << c.Bytes;
        }
    }
}

// Only three records are kept, so walking back from the twentieth needs records that are no longer
// held. Each covers two lines, so going back by lines instead of records would land in the middle
// of one.
TEST_F(CSVTest, ReadOnlyAndMovingBackPastTheKeptRecords) {
    std::string bytes = "n,text\n";
    for (int i = 1; i <= 20; ++i) bytes += std::to_string(i) + ",\"r" + std::to_string(i) + "\nx\"\n";
    // Set before opening, so that the limit holds from the first record read.
    Csv.SetCacheSize(3);
    auto& csv = Open(bytes);
    EXPECT_EQ(ErrorOf([&] { csv.Edit(); }), csv.GetFileName() + ": the data set is read-only");
    csv.Last();
    EXPECT_EQ(csv.GetRecNo(), 20);
    std::string seen;
    // The column is "n" in the file, so field names are matched without regard to case. Prior on
    // the first record sets Bof and ends the loop, but the cursor stays there.
    for (; !csv.GetBof(); csv.Prior()) seen += csv.FieldByName("N").GetAsString() + " ";
    EXPECT_EQ(seen, "20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 ");
    // From record 1, twelve steps lead to record 13; the return value is the number of steps
    // really made.
    EXPECT_EQ(csv.MoveBy(12), 12);
    EXPECT_EQ(csv.FieldByName("text").GetAsString(), "r13\nx");
    EXPECT_EQ(csv.GetRecordCount(), 20);
}

}  // namespace
