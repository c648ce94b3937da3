// Inputs the fuzz harnesses found faults with, kept as tests: their seeds are replayed from
// fuzz/corpus/ as well. Sizes and positions at the edge of the 32-bit range, text too large
// for the rasteriser, names with line breaks in error messages, CSV records too large to
// hold, and a damaged database table.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Controls.h"
#include "platform/data/CSVDataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/LinesDataSet.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Fonts.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/streaming/ComponentFile.h"
#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

template <class E>
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(EdgeOfRangeTest, BoundsAndTextCellsEndAtTheLargestPosition) {
    TPaintBox box(nullptr);
    box.SetBounds(INT_MAX - 5, INT_MIN, 100, INT_MAX);
    EXPECT_EQ(box.BoundsRect(), (TRect{INT_MAX - 5, INT_MIN, INT_MAX, -1}));

    TRecordingDevice device(100, 100, 96, 96);
    device.TextOut({INT_MAX - 3, INT_MAX - 3}, "4006", TFont{}, TBrush{}, {0, 0, 100, 100});
    ASSERT_EQ(device.Ops().size(), 1u);
    EXPECT_EQ(device.Ops()[0].Rect, (TRect{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX}));
}

// A control near the end of the range inside a control there (as a report's band): its place
// on the form, and its box, end at the largest position (the design view once overflowed
// adding them).
TEST(EdgeOfRangeTest, AControlInAControlNearTheEndStandsAtTheLargestPosition) {
    TForm form(nullptr);
    TWinControl band(nullptr);
    band.SetParent(&form);
    band.SetBounds(INT_MAX - 5, INT_MIN + 5, 50, 50);
    TPaintBox box(nullptr);
    box.SetParent(&band);
    box.SetBounds(20, -20, 100, INT_MAX);
    EXPECT_EQ(box.OffsetInForm(), (TPoint{INT_MAX, INT_MIN}));
    EXPECT_EQ(box.BoundsInForm(), (TRect{INT_MAX, INT_MIN, INT_MAX, -1}));
    box.SetParent(nullptr);
    band.SetParent(nullptr);
}

TEST(EdgeOfRangeTest, ACanvasMovedByTheSmallestOffsetReachesNothing) {
    TRecordingDevice device(100, 100, 96, 96);
    TCanvas canvas(&device);
    canvas.SetOffset({INT_MIN, INT_MIN});
    const TRect clip = canvas.GetClipRect();
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(clip.Left, INT_MAX);
}

class EdgeOfRangeDrawTest : public TDefaultDisplayTest {};

TEST_F(EdgeOfRangeDrawTest, AnEanAtTheRightEdgeOfTheRangeDrawsWithinIt) {
    // The digits' text cells used to be computed past the largest position.
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    bc.SetText("400638133393");
    bc.SetBounds(INT_MAX - 500, 0, 300, 80);
    TRecordingCanvas target(96, 100, 100);
    TDrawReport report;
    bc.DrawBarCode(&target.Canvas, 600, report);
    // Drawn, far off the 100 x 100 canvas, which says so.
    EXPECT_EQ(report.Problem, TDrawProblem::Clipped) << report.ProblemText;
    EXPECT_EQ(bc.BoundsRect(), (TRect{INT_MAX - 500, 0, INT_MAX - 200, 80}));
    for (const auto& op : target.Ops()) EXPECT_LE(op.Rect.Left, op.Rect.Right);
}

TEST(LargeTextTest, TextTooLargeToSetIsMeasuredInProportion) {
    // Past what the rasteriser takes, Cairo cannot make the font, and lost the memory of the
    // one it failed to make on every measure.
    TFont font;
    font.Height = -16384;
    const TSize set = MeasureText(font, "4006381");
    font.Height = -16384 * 100;
    const TSize large = MeasureText(font, "4006381");
    EXPECT_GT(set.Width, 0);
    EXPECT_NEAR(large.Width, 100.0 * set.Width, 100.0);
    EXPECT_GT(large.Height, 99 * set.Height);
    font.Height = INT_MIN;
    EXPECT_GT(MeasureText(font, "8").Width, 0);
}

TEST(OneLineErrorTest, NamesWithLineBreaksAreShownEscaped) {
    const std::string dir = TempDir("hostile-inputs-one-line");
    TCSVDataSet csv(nullptr);
    // A header field with a line break, and a name asked for with one.
    csv.SetFileName(WriteFile(dir, "names.csv", "id,\"a\nb\"\n1,\xe9\n"));
    csv.Open();
    EXPECT_EQ(csv.GetFields()[1]->GetFieldName(), "a\nb");
    const std::string data = ErrorOf<EDatabaseError>([&] { csv.FieldByName("a\nc"); });
    EXPECT_NE(data.find("no field \"a\\nc\""), std::string::npos) << data;
    EXPECT_EQ(data.find('\n'), std::string::npos) << data;

    RegisterControlClasses();
    const std::string file = ErrorOf<EFileError>([] {
        ReadComponentText(R"({"barcd": "form", "versi\n\u001b[2J": 1})", "f.json", ".",
                          FormFileKind, TForm::ClassInfo());
    });
    EXPECT_EQ(file, "f.json: /versi\\n\\x1b[2J: unknown key \"versi\\n\\x1b[2J\"");
}

TEST(CsvLimitTest, RecordsPastTheReadersLimitsAreRefusedOrKeptOut) {
    const std::string dir = TempDir("hostile-inputs-csv-limits");
    struct TCase {
        std::string Bytes;
        std::string Says;
    };
    const std::string many = [] {
        std::string header = "f0";
        for (std::size_t i = 1; i <= MaxCSVFields; ++i) header += ",f" + std::to_string(i);
        return header;
    }();
    const TCase cases[] = {
        {"a,b\n" + std::string(MaxCSVRecordBytes / 2, ',') + "\n", "line 2: more than 4096 fields"},
        {many + "\n", "line 1: more than 4096 fields"},
    };
    for (const auto& c : cases) {
        TCSVDataSet csv(nullptr);
        const std::string path = WriteFile(dir, "big.csv", c.Bytes);
        csv.SetFileName(path);
        const std::string error = ErrorOf<EDatabaseError>([&] {
            csv.Open();
            while (!csv.GetEof()) csv.Next();
        });
        EXPECT_EQ(error, path + ": " + c.Says);
    }
    // A value past what a record keeps is that field's problem, not kept; the records around
    // it read as ever.
    const struct {
        std::string Bytes;
        long Record;      // the record whose field is too large
        std::string Says;
    } large[] = {
        {"code\n1\n" + std::string(MaxCSVRecordBytes + 1, 'x') + "\n2\n", 2,
         "the value is 16.0 MiB, larger than the 16 MiB a value is read up to"},
        {"code\n\"" + std::string(MaxCSVRecordBytes + 10, 'y') + "\"\n2\n", 1,
         "the value is 16.0 MiB, larger than the 16 MiB a value is read up to"},
        {"a,b\n" + std::string(MaxCSVRecordBytes - 4, 'z') + "," + std::string(20, 'w') + "\n2,3\n",
         1, "its record is larger than the 16 MiB a record is read up to"},
        {"a,b\n" + std::string(MaxCSVRecordBytes - 20, 'z') + "," + std::string(21, 'w') + "\n2,3\n",
         1, "its record is larger than the 16 MiB a record is read up to"},
    };
    for (const auto& c : large) {
        TCSVDataSet csv(nullptr);
        csv.SetFileName(WriteFile(dir, "big.csv", c.Bytes));
        csv.Open();
        long records = 0;
        for (; !csv.GetEof(); csv.Next()) {
            ++records;
            const TField& last = *csv.GetFields().back();
            EXPECT_EQ(last.TextProblem(), records == c.Record ? c.Says : "") << records;
            if (records == c.Record) {
                EXPECT_EQ(last.GetAsString(), "");
            }
        }
        EXPECT_EQ(records, csv.GetRecordCount());
        EXPECT_EQ(records, c.Record + 1);
    }
    // Exactly at the limits is still read: a value of 16 MiB, a record of 16 MiB, 4096 fields.
    const std::string edges[] = {
        "code\n" + std::string(MaxFieldValueBytes, 'x') + "\n",
        "a,b\n" + std::string(MaxCSVRecordBytes - 20, 'z') + "," + std::string(20, 'w') + "\n",
        "a,b\n" + std::string(MaxCSVRecordBytes - 20, 'z') + ",\"" + std::string(20, 'w') + "\"\n",
    };
    for (const std::string& bytes : edges) {
        TCSVDataSet edge(nullptr);
        edge.SetFileName(WriteFile(dir, "edge.csv", bytes));
        edge.Open();
        const TField& last = *edge.GetFields().back();
        EXPECT_EQ(last.TextProblem(), "");
        EXPECT_EQ(last.GetAsString(), edge.FieldCount() == 1 ? std::string(MaxFieldValueBytes, 'x')
                                                            : std::string(20, 'w'));
    }
    TCSVDataSet csv(nullptr);
    std::string header = "f1";
    for (std::size_t i = 2; i <= MaxCSVFields; ++i) header += ",f" + std::to_string(i);
    csv.SetFileName(WriteFile(dir, "wide.csv", header + "\n" + std::string(MaxCSVFields - 1, ',')));
    csv.Open();
    EXPECT_EQ(csv.FieldCount(), static_cast<int>(MaxCSVFields));
    EXPECT_EQ(csv.GetRecordCount(), 1);
}

// A file of lines keeps a line of 16 MiB; a longer one is that record's problem, and the
// lines around it read as ever.
TEST(CsvLimitTest, ALineOfAFileOfLinesIsKeptUpTo16MiB) {
    const std::string dir = TempDir("hostile-inputs-lines-limits");
    for (const std::size_t size : {MaxFieldValueBytes, MaxFieldValueBytes + 1}) {
        TLinesDataSet lines(nullptr);
        lines.SetFileName(WriteFile(dir, "list.txt", "1\n" + std::string(size, 'x') + "\n2\n"));
        lines.Open();
        std::string seen;
        for (; !lines.GetEof(); lines.Next()) {
            const TField& line = lines.FieldByName("line");
            seen += std::to_string(line.GetAsString().size()) + " ";
            if (line.GetAsString().size() != 1) seen += "(" + line.TextProblem() + ") ";
        }
        const bool kept = size == MaxFieldValueBytes;
        EXPECT_EQ(seen, kept ? "1 16777216 () 1 "
                             : "1 0 (the value is 16.0 MiB, larger than the 16 MiB a value is "
                               "read up to) 1 ");
        EXPECT_EQ(lines.GetRecordCount(), 3);
    }
}

}  // namespace

namespace {

// A table whose B-tree gives a row id no higher than the one before it (one byte of the file
// changed): the table read in batches once went back to the lower id and round for ever; now
// it stops with one line saying the database is damaged, wherever the row stands: the second
// row, within the first batch, or within a later one. The query over the same rows, read in
// one statement, ends.
TEST(DamagedDatabaseTest, ATableWhoseRowsAreOutOfOrderEndsWithAnError) {
    const std::string dir = TempDir("hostile-out-of-order");
    const struct {
        int Row;
        std::string Cell, NewId, Says;  // the row's id as written, and in its place
    } cases[] = {
        {260, "\x82\x04", std::string("\x80\x05", 2), "row id 5 after 259"},
        {100, "\x64", "\x05", "row id 5 after 99"},
        {2, "\x02", "\x01", "row id 1 after 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        std::string script = "CREATE TABLE t (code TEXT);\n";
        for (int id = 1; id <= 300; ++id)
            script += "INSERT INTO t (rowid, code) VALUES (" + std::to_string(id) + ", '" +
                      (id == c.Row ? "MARK" : "AAAA") + "');\n";
        const std::string db =
            MakeDatabase(dir, "damaged" + std::to_string(c.Row) + ".db", script);
        std::string bytes;
        {
            std::ifstream in(db, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The row's cell: payload size 6, its id as a varint, one text column "MARK". The id
        // is changed in the same bytes.
        const std::string cell = "\x06" + c.Cell + std::string("\x02\x15MARK", 6);
        const std::size_t at = bytes.find(cell);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 1, c.NewId.size(), c.NewId);
        std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;

        TSQLiteTable table(nullptr);
        table.SetDatabaseName(db);
        table.SetTableName("t");
        const std::string error = ErrorOf<EDatabaseError>([&] {
            table.Open();
            for (long read = 0; !table.GetEof(); table.Next())
                ASSERT_LT(++read, 1000) << "read round the table";
        });
        EXPECT_EQ(error, db + ", table t: database disk image is malformed: its rows are out of "
                              "order (" + c.Says + ")");
        TSQLiteQuery query(nullptr);
        query.SetDatabaseName(db);
        query.SetSQL("SELECT rowid, code FROM t ORDER BY rowid");
        query.Open();
        long read = 0;
        for (; !query.GetEof() && read < 1000; query.Next()) ++read;
        EXPECT_EQ(read, 300);
    }
}

}  // namespace
