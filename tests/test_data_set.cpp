// The data set's cursor over any source: the window of records kept for moving back and its
// edges, moving at either end and by any distance, and the count of records, each seen from
// a source that counts what it is asked to do.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

using namespace barcd;

namespace {

// Records "1", "2", ... in one field, with the source's work counted.
class TCountingDataSet : public TDataSet {
public:
    explicit TCountingDataSet(int records) : TDataSet(nullptr), Records(records) {}
    ~TCountingDataSet() override { Close(); }
    std::string Describe() const override { return "counted"; }

    int Fetched = 0;  // records handed over
    int Rewound = 0;
    int Counted = 0;
    bool SecondField = false;  // a field no record gives a value for

    std::string Value() { return GetFields().at(0)->GetAsString(); }

protected:
    std::vector<TFieldDef> OpenCursor() override {
        Given = 0;
        if (SecondField) return {{"v", TFieldType::ftString}, {"w", TFieldType::ftString}};
        return {{"v", TFieldType::ftString}};
    }
    bool FetchRecord(TRawRecord& record) override {
        if (Given >= Records) return false;
        ++Fetched;
        TRawValue v;
        v.Null = false;
        v.Bytes = std::to_string(++Given);
        record.Values = {v};
        return true;
    }
    void RewindCursor() override {
        ++Rewound;
        Given = 0;
    }
    void CloseCursor() override {}
    long CountRecords() override {
        ++Counted;
        return Records;
    }

private:
    int Records;
    int Given = 0;
};

TEST(DataSetTest, MovingBackInsideTheWindowIsALookupAndPastItStartsTheSourceAgain) {
    TCountingDataSet ds(8);
    ds.SetCacheSize(3);
    ds.Open();
    for (int i = 0; i < 4; ++i) ds.Next();
    ASSERT_EQ(ds.Value(), "5");
    EXPECT_EQ(ds.Fetched, 5);
    // 3, 4 and 5 are kept: back to the first of them without asking the source.
    EXPECT_EQ(ds.MoveBy(-2), -2);
    EXPECT_EQ(ds.Value(), "3");
    EXPECT_EQ(ds.MoveBy(2), 2);
    EXPECT_EQ(ds.Value(), "5");
    EXPECT_EQ(ds.Fetched, 5);
    EXPECT_EQ(ds.Rewound, 0);
    // One before the window: the source starts again and is read up to it.
    EXPECT_EQ(ds.MoveBy(-3), -3);
    EXPECT_EQ(ds.Value(), "2");
    EXPECT_EQ(ds.Rewound, 1);
    EXPECT_EQ(ds.Fetched, 7);
    // Forward from there reads on, one record a step.
    ds.Next();
    EXPECT_EQ(ds.Value(), "3");
    EXPECT_EQ(ds.Fetched, 8);
    // Last reads to the end and stays on the last record read, with no new start.
    ds.Last();
    EXPECT_EQ(ds.Value(), "8");
    EXPECT_EQ(ds.Fetched, 13);
    EXPECT_EQ(ds.Rewound, 1);
    // First is a start again unless the first record is still kept.
    ds.First();
    EXPECT_EQ(ds.Value(), "1");
    EXPECT_EQ(ds.Rewound, 2);
    ds.First();
    EXPECT_EQ(ds.Rewound, 2);

    // A window of one record keeps only the current one.
    TCountingDataSet one(3);
    one.SetCacheSize(0);
    EXPECT_EQ(one.GetCacheSize(), 1u);
    one.Open();
    one.Next();
    EXPECT_EQ(one.Rewound, 0);
    one.Prior();
    EXPECT_EQ(one.Value(), "1");
    EXPECT_EQ(one.Rewound, 1);
}

TEST(DataSetTest, EofAndBofAreReachedByTryingToMovePastAnEnd) {
    TCountingDataSet ds(4);
    ds.Open();
    EXPECT_TRUE(ds.GetBof());
    EXPECT_FALSE(ds.GetEof());
    // Onto the last record is not past it.
    EXPECT_EQ(ds.MoveBy(3), 3);
    EXPECT_EQ(ds.GetRecNo(), 4);
    EXPECT_FALSE(ds.GetEof());
    EXPECT_FALSE(ds.GetBof());
    EXPECT_EQ(ds.MoveBy(1), 0);
    EXPECT_TRUE(ds.GetEof());
    EXPECT_EQ(ds.GetRecNo(), 4);
    // At the end, forward stays; back moves.
    EXPECT_EQ(ds.MoveBy(5), 0);
    EXPECT_EQ(ds.MoveBy(-1), -1);
    EXPECT_EQ(ds.Value(), "3");
    EXPECT_FALSE(ds.GetEof());
    // Onto the first record is not before it.
    EXPECT_EQ(ds.MoveBy(-2), -2);
    EXPECT_EQ(ds.GetRecNo(), 1);
    EXPECT_FALSE(ds.GetBof());
    EXPECT_EQ(ds.MoveBy(-1), 0);
    EXPECT_TRUE(ds.GetBof());
    // At the start, back stays; forward moves.
    EXPECT_EQ(ds.MoveBy(-5), 0);
    EXPECT_EQ(ds.MoveBy(1), 1);
    EXPECT_EQ(ds.Value(), "2");
    EXPECT_FALSE(ds.GetBof());
    // Any distance stops at the ends, the largest too.
    EXPECT_EQ(ds.MoveBy(LONG_MAX), 2);
    EXPECT_TRUE(ds.GetEof());
    EXPECT_EQ(ds.MoveBy(0), 0);
    EXPECT_TRUE(ds.GetEof()) << "a move of nothing leaves it past the end";
    EXPECT_EQ(ds.MoveBy(LONG_MIN), -3);
    EXPECT_TRUE(ds.GetBof());
    EXPECT_EQ(ds.Value(), "1");
    EXPECT_EQ(ds.MoveBy(0), 0);
    EXPECT_TRUE(ds.GetBof()) << "a move of nothing leaves it before the start";

    // An empty data set is at both ends, wherever it is moved.
    TCountingDataSet empty(0);
    empty.Open();
    for (int step = 0; step < 4; ++step) {
        if (step == 1) empty.Next();
        if (step == 2) empty.Last();
        if (step == 3) empty.First();
        EXPECT_TRUE(empty.GetEof()) << step;
        EXPECT_TRUE(empty.GetBof()) << step;
        EXPECT_EQ(empty.GetRecNo(), 0) << step;
        EXPECT_TRUE(empty.IsEmpty()) << step;
    }
    EXPECT_EQ(empty.MoveBy(1), 0);
    EXPECT_EQ(empty.MoveBy(-1), 0);

    // Last on the only record: past the end, not before the start.
    TCountingDataSet one(1);
    one.Open();
    one.Last();
    EXPECT_TRUE(one.GetEof());
    EXPECT_FALSE(one.GetBof());
    EXPECT_EQ(one.Value(), "1");
}

// Next and Prior step one record; a data link hears of every move and of none that stays.
TEST(DataSetTest, EachMoveIsToldToTheLinksAndAMoveThatStaysIsNot) {
    TCountingDataSet ds(3);
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    TFieldDataLink link;
    link.SetFieldName("v");
    int told = 0;
    link.OnDataChange = [&](TObject*) { ++told; };
    link.SetDataSource(&source);
    ds.Open();
    ASSERT_NE(link.GetField(), nullptr);
    told = 0;
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.Value(), "3");
    EXPECT_EQ(told, 2);
    ds.Next();  // past the end: stays
    EXPECT_EQ(told, 2);
    ds.Prior();
    EXPECT_EQ(ds.Value(), "2");
    ds.Prior();
    EXPECT_EQ(ds.Value(), "1");
    EXPECT_EQ(told, 4);
    ds.Prior();  // before the start: stays
    EXPECT_EQ(ds.MoveBy(0), 0);
    EXPECT_EQ(told, 4);
    ds.Close();
}

TEST(DataSetTest, RecordsAreCountedOnceAndAClosedDataSetHasNone) {
    TCountingDataSet ds(6);
    EXPECT_EQ(ds.GetRecordCount(), 0);
    EXPECT_EQ(ds.Counted, 0);
    ds.Open();
    EXPECT_EQ(ds.GetRecordCount(), 6);
    EXPECT_EQ(ds.GetRecordCount(), 6);
    EXPECT_EQ(ds.Counted, 1);
    EXPECT_EQ(ds.GetRecNo(), 1);
    ds.Close();
    EXPECT_EQ(ds.GetRecordCount(), 0);
    EXPECT_EQ(ds.GetRecNo(), 0);
    // Once the end was read, the count is known without asking.
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.GetRecordCount(), 6);
    EXPECT_EQ(ds.Counted, 1);
    // An empty source's end is found on opening: nothing to count.
    TCountingDataSet empty(0);
    empty.Open();
    EXPECT_EQ(empty.GetRecordCount(), 0);
    EXPECT_EQ(empty.GetRecordCount(), 0);
    EXPECT_EQ(empty.Counted, 0);
}

// A record that ends before the data set's last field leaves the fields after it null.
TEST(DataSetTest, AFieldARecordGivesNoValueForIsNull) {
    TCountingDataSet ds(2);
    ds.SecondField = true;
    ds.Open();
    for (int record = 1; record <= 2; ++record) {
        EXPECT_EQ(ds.Value(), std::to_string(record));
        EXPECT_TRUE(ds.FieldByName("w").IsNull());
        EXPECT_EQ(ds.FieldByName("w").GetAsString(), "");
        ds.Next();
    }
}

}  // namespace
