// Text files as data sets read them: UTF-8 with or without a byte order mark, or the encoding
// named; LF, CRLF and CR; quoted line breaks; the delimiter found in the file; files without a
// header; files of lines. A value is converted only when its field is read, so one that is
// not text troubles nothing until then, and says why when it is read.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/CSVDataSet.h"
#include "platform/data/LinesDataSet.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Every record as "a|b", one a line, in UTF-8; and what the fields that are not text say.
struct TRead {
    std::string Names;
    std::string Records;
    std::string Problems;  // "record 1, note: ..." a line each
    long Count = 0;
};

TRead ReadAll(TDataSet& ds) {
    TRead r;
    for (int i = 0; i < ds.FieldCount(); ++i) r.Names += (i ? "|" : "") + ds.GetFields()[i]->GetFieldName();
    for (ds.First(); !ds.GetEof(); ds.Next()) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField& f = *ds.GetFields()[i];
            r.Records += (i ? "|" : "") + f.GetAsUtf8();
            if (!f.TextProblem().empty())
                r.Problems += "record " + std::to_string(ds.GetRecNo()) + ", " + f.GetFieldName() +
                              ": " + f.TextProblem() + "\n";
        }
        r.Records += "\n";
        ++r.Count;
    }
    return r;
}

TEST(TextDataTest, EncodingsDelimitersAndHeadersAsFilesHoldThem) {
    const std::string dir = TempDir("data_text");
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Delimiter;  // as files store it
        bool Header;
        std::string Encoding;
        std::string Names;
        std::string Records;
        char Used;
        std::string Problems;
    };
    const TCase cases[] = {
        {"a byte order mark and CRLF", "\xEF\xBB\xBF" "code,name\r\n1,Tea\r\n2,Milk\r\n", "auto", true,
         "utf-8", "code|name", "1|Tea\n2|Milk\n", ',', ""},
        {"quoted line breaks and quotes", "code,note\n1,\"two\r\nlines\"\n2,\"a,b\"\"c\"\n", "auto",
         true, "utf-8", "code|note", "1|two\r\nlines\n2|a,b\"c\n", ',', ""},
        {"semicolons found", "code;name\n400638133393;Tea, black\n590123412345;Milk\n", "auto",
         true, "utf-8", "code|name", "400638133393|Tea, black\n590123412345|Milk\n", ';', ""},
        {"tabs found", "code\tname\n1\tTea; black\n", "auto", true, "utf-8", "code|name",
         "1|Tea; black\n", '\t', ""},
        {"a tie goes to the comma", "a,b;c\n1,2;3\n", "auto", true, "utf-8", "a|b;c", "1|2;3\n", ',',
         ""},
        {"a split every line keeps beats more fields", "a,b;c;d\n1,2\n3,4\n", "auto", true, "utf-8",
         "a|b;c;d", "1|2\n3|4\n", ',', ""},
        {"one column", "code\n1\n2\n", "auto", true, "utf-8", "code", "1\n2\n", ',', ""},
        {"the delimiter named", "code;name\n1;Tea\n", ",", true, "utf-8", "code;name", "1;Tea\n", ',',
         ""},
        {"no header", "400638133393\n590123412345\n", "auto", false, "utf-8", "1",
         "400638133393\n590123412345\n", ',', ""},
        {"no header, semicolons", "\xEF\xBB\xBF" "1;a\r\n2;b\r\n", "auto", false, "utf-8", "1|2",
         "1|a\n2|b\n", ';', ""},
        {"windows-1252", "code,name\n1,\x80 2\n2,Caf\xE9 \x93x\x94\n", "auto", true, "windows-1252",
         "code|name", "1|€ 2\n2|Café “x”\n", ',', ""},
        {"latin1", "code,n\xE4me\n1,Caf\xE9\n", "auto", true, "latin1", "code|näme", "1|Café\n", ',',
         ""},
        {"beyond Latin-1 in UTF-8", "code,note\n1,Łódź – 2 €\n", "auto", true, "utf-8", "code|note",
         "1|Łódź – 2 €\n", ',', ""},
        {"a value that is not UTF-8", "code,note\n1,\xE9t\xE9\n2,ok\n", "auto", true, "utf-8",
         "code|note", "1|\xEF\xBF\xBDt\xEF\xBF\xBD\n2|ok\n", ',',
         "record 1, note: character 1 (byte 0xE9) is not UTF-8\n"},
        {"a byte windows-1252 has no character for", "code,note\n1,a\x81z\n", "auto", true,
         "windows-1252", "code|note", "1|a\xEF\xBF\xBDz\n", ',',
         "record 1, note: character 2 (byte 0x81) is not text in windows-1252\n"},
    };
    for (const auto& c : cases) {
        TCSVDataSet csv(nullptr);
        csv.SetFileName(WriteFile(dir, "data.csv", c.Bytes));
        csv.SetDelimiterText(c.Delimiter);
        csv.SetHeader(c.Header);
        csv.SetEncoding(c.Encoding);
        csv.Open();
        const TRead read = ReadAll(csv);
        EXPECT_EQ(read.Names, c.Names) << c.Name;
        EXPECT_EQ(read.Records, c.Records) << c.Name;
        EXPECT_EQ(read.Problems, c.Problems) << c.Name;
        EXPECT_EQ(csv.GetUsedDelimiter(), c.Used) << c.Name;
        EXPECT_EQ(csv.GetRecordCount(), read.Count) << c.Name;
    }
}

TEST(TextDataTest, NoValueIsLookedAtBeforeItsFieldIsRead) {
    // Every record moves, whatever an unread field holds; the 8-bit text the components take
    // holds an inverted question mark where Latin-1 has no character, which no symbology
    // encodes.
    const std::string dir = TempDir("data_text_lazy");
    TCSVDataSet csv(nullptr);
    csv.SetFileName(WriteFile(dir, "p.csv", "code,note\n400638133393,2 \xE2\x82\xAC\n"
                                            "590123412345,\xFF\xFE\n4006381,Caf\xC3\xA9\n"));
    csv.Open();
    EXPECT_EQ(csv.MoveBy(2), 2);
    csv.First();
    const TField& note = csv.FieldByName("note");
    EXPECT_EQ(note.GetAsString(), "2 \xBF");
    csv.Next();
    EXPECT_EQ(note.GetAsString(), "\xBF\xBF");
    csv.Next();
    EXPECT_EQ(note.GetAsString(), "Caf\xE9");
    EXPECT_EQ(csv.FieldByName("code").GetAsString(), "4006381");
}

TEST(TextDataTest, FilesOfLinesAreARecordALine) {
    const std::string dir = TempDir("data_text_lines");
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Encoding;
        std::string Records;
    } cases[] = {
        {"LF, CRLF and empty lines", "400638133393\r\n\n590123412345\n\n", "utf-8",
         "400638133393|1\n590123412345|3\n"},
        {"CR alone and mixed", "1\r\r2\r\n3\n4\r5", "utf-8", "1|1\n2|3\n3|4\n4|5\n5|6\n"},
        {"a byte order mark, no last line break", "\xEF\xBB\xBF" "a,b;\"c\"\nd", "utf-8",
         "a,b;\"c\"|1\nd|2\n"},
        {"windows-1252", "\x80 1\nCaf\xE9\n", "windows-1252", "€ 1|1\nCafé|2\n"},
        {"empty", "", "utf-8", ""},
    };
    for (const auto& c : cases) {
        TLinesDataSet lines(nullptr);
        lines.SetFileName(WriteFile(dir, "list.txt", c.Bytes));
        lines.SetEncoding(c.Encoding);
        lines.Open();
        const TRead read = ReadAll(lines);
        EXPECT_EQ(read.Names, "line|n") << c.Name;
        EXPECT_EQ(read.Records, c.Records) << c.Name;
        EXPECT_EQ(lines.GetRecordCount(), read.Count) << c.Name;
    }
    // Read again from the start, past what the data set keeps, the lines count from 1 again.
    TLinesDataSet lines(nullptr);
    lines.SetCacheSize(1);
    lines.SetFileName(WriteFile(dir, "list.txt", "a\n\nb\nc\n"));
    lines.Open();
    lines.Last();
    lines.First();
    EXPECT_EQ(ReadAll(lines).Records, "a|1\nb|3\nc|4\n");
}

}  // namespace
