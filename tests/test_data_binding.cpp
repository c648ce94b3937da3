// TPrintBarcode bound to a field: the padding rule, following the cursor and edits, and
// links that outlive (or are outlived by) their data source and data set.
#include <gtest/gtest.h>

#include <memory>

#include "Barcd4/PrintBarcode.h"
#include "platform/data/DataSource.h"
#include "platform/data/SQLiteDataSets.h"
#include "symbology/Code128Encoder.h"
#include "tests/support/DataFixtures.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Binds a TPrintBarcode to SQLite records and checks the text it holds after the cursor moves, a
// field is edited, the binding changes or a bound object is freed. A value travels from the data
// set through a TDataSource to the control's field link, and the control pads it where its type
// asks for that. The link drops its field pointer when the data set closes or goes away, but the
// control keeps the last text it took. The fixture offers a closed three-row table and a source
// already joined to it, so a test completes the binding and decides when to open the table.
const char* const ItemsScript = R"sql(
CREATE TABLE items (id INTEGER PRIMARY KEY, code TEXT, name TEXT);
INSERT INTO items VALUES (1, '4006381333931', 'first');
INSERT INTO items VALUES (2, '123', 'second');
INSERT INTO items VALUES (3, '00042', 'third');
)sql";

// Table is declared before Source, so the source is destroyed first, and controls local to a test
// are gone before both. The destruction orders that matter are tested with objects of their own.
class DataBindingTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the directory name, so tests running side by side do not name
        // the same database file.
        Dir = TempDir(std::string("binding_") + info->name());
        Db = MakeDatabase(Dir, "items.db", ItemsScript);
        Table.SetDatabaseName(Db);
        Table.SetTableName("items");
        // Joined while the table is still closed; the first record comes when a test opens it.
        Source.SetDataSet(&Table);
    }
    std::string Dir;
    std::string Db;
    TSQLiteTable Table{nullptr};
    TDataSource Source{nullptr};
};

// One value through a query parameter into a bound control of the given type.
std::string BoundText(const std::string& db, TBarCodeType type, const TParamValue& value) {
    TSQLiteQuery query(nullptr);
    query.SetDatabaseName(db);
    // A bare parameter has no column type that could convert it, so the caller chooses whether the
    // field starts as null, integer, text or blob.
    query.SetSQL("SELECT :v AS code");
    query.Params().Set("v", value);
    TDataSource source(nullptr);
    source.SetDataSet(&query);
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(type);
    bc.SetDataSource(&source);
    bc.SetDataField("code");
    // Opened only when the link is complete, so the value reaches the control through the opening
    // itself.
    query.Open();
    return bc.GetText();
}

// Zeros are added on the left up to the length without check digit: 12 for EAN13 and ITF14, 7 for
// EAN8. "0012345" has 7 characters, so EAN13 adds five zeros. A value already that long is kept
// whole, as the 13-digit code shows, and letters are padded like digits.
TEST_F(DataBindingTest, LeadingZerosForEan13Itf14AndEan8Only) {
    struct Case {
        std::string value;
        TBarCodeType type;
        std::string text;
    };
    using T = TBarCodeType;
    // EAN is a type apart from EAN13 and EAN8 and gets no zeros.
    const Case cases[] = {
        {"1234567", T::EAN13, "000001234567"}, {"1234567", T::EAN8, "1234567"},
        {"1234567", T::ITF14, "000001234567"}, {"123", T::EAN8, "0000123"},
        {"123", T::Code39, "123"},             {"123", T::EAN, "123"},
        {"123", T::PostNet, "123"},            {"123", T::PostnetZip, "123"},
        {"123", T::PostNetZipPlus4, "123"},    {"123", T::Postnet11, "123"},
        {"123", T::Code128, "123"},            {"123", T::Interleaved2Of5, "123"},
        {"", T::EAN13, "000000000000"},        {"", T::EAN8, "0000000"},
        {"4006381333931", T::EAN13, "4006381333931"}, {"0012345", T::EAN13, "000000012345"},
        {"ABC", T::ITF14, "000000000ABC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundText(Db, c.type, c.value), c.text)
            << c.value << " as " << BarCodeTypeName(c.type);
    // Null and the empty string end alike, as a number of zeros only.
    EXPECT_EQ(BoundText(Db, T::EAN13, std::monostate{}), "000000000000") << "NULL";
    // An integer is turned into text before it is padded: "42" and five zeros make 7 characters.
    EXPECT_EQ(BoundText(Db, T::EAN8, std::int64_t{42}), "0000042");
    // Code39 is not padded, so the length seen here is the limit on bound text alone: 280 of the
    // 300 characters stay.
    EXPECT_EQ(BoundText(Db, T::Code39, std::string(300, 'X')), std::string(280, 'X'));
    // The length 7 is given because a string built from the bare literal would stop at the NUL,
    // and the blob would never hold the bytes behind it.
    EXPECT_EQ(BoundText(Db, T::Code39, TBlob{std::string("12\0DROP", 7)}), "12")
        << "a blob is cut at its NUL like any text";
}

// A hostile value stored in the data is drawn as the text it is, or refused with its place.
TEST_F(DataBindingTest, HostileStoredValuesAreOnlyText) {
    // Two quotes inside an SQL literal stand for one, so the first stored value begins with a
    // single quote.
    const std::string db = MakeDatabase(Dir, "hostile.db", R"sql(
        CREATE TABLE t (code TEXT);
        INSERT INTO t VALUES ('''; DROP TABLE t; --');
        INSERT INTO t VALUES ('12" OR 1=1');
        INSERT INTO t VALUES ('ok ☠');)sql");
    TSQLiteTable t(nullptr);
    t.SetDatabaseName(db);
    t.SetTableName("t");
    TDataSource source(nullptr);
    source.SetDataSet(&t);
    // Declared before the control, so that the control is destroyed while its parent still exists.
    TRecordingForm form;
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::Code128);
    bc.SetParent(&form.Form);
    bc.SetDataSource(&source);
    bc.SetDataField("code");
    t.Open();
    EXPECT_EQ(bc.GetText(), "'; DROP TABLE t; --");
    EXPECT_FALSE(form.Ops().empty()) << "drawn";
    t.Next();
    EXPECT_EQ(bc.GetText(), "12\" OR 1=1");
    t.Next();
    // What the 8-bit text cannot hold comes as a character no symbology encodes, so no symbol
    // is drawn with another character in its place.
    EXPECT_EQ(bc.GetText(), "ok \xBF");
    TCode128Values values;
    // The encoder is called directly because it reports which character it refuses, which the
    // drawing alone would not tell.
    EncodeCode128(bc.GetText(), false, values);
    EXPECT_EQ(values.Problem, TCode128Problem::UnencodableCharacter);
    // Positions count from one: "o", "k" and the space are 1 to 3, and the replaced character is
    // the fourth.
    EXPECT_EQ(values.BadPosition, 4);
    EXPECT_EQ(t.GetRecordCount(), 3) << "the table is still there, whole";
}

// Takes one control through the three records, a posted edit and a cancelled one. EAN8 makes
// padding visible on the short codes and leaves the 13-digit one as it is, so each record has a
// text of its own.
TEST_F(DataBindingTest, TextFollowsTheCursorAndPostedEdits) {
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN8);
    bc.SetDataSource(&Source);
    // Written in capitals on purpose for the lookup: the link must still find the column "code".
    bc.SetDataField("CODE");
    EXPECT_EQ(bc.GetText(), "1234") << "nothing to show until the data set opens";
    Table.Open();
    EXPECT_EQ(bc.GetDataLink().GetField(), Table.FindField("code"));
    EXPECT_EQ(bc.GetText(), "4006381333931");
    Table.Next();
    EXPECT_EQ(bc.GetText(), "0000123");
    Table.Last();
    // The stored "00042" has zeros of its own, so only two more are added.
    EXPECT_EQ(bc.GetText(), "0000042");
    Table.Prior();
    EXPECT_EQ(bc.GetText(), "0000123");
    Table.First();
    EXPECT_EQ(bc.GetText(), "4006381333931");

    // The link knows when its data set is being edited, and when no longer.
    EXPECT_FALSE(bc.GetDataLink().GetEditing());
    Table.Edit();
    EXPECT_TRUE(bc.GetDataLink().GetEditing());
    Table.FieldByName("code").SetAsString("55");
    EXPECT_EQ(bc.GetText(), "0000055") << "a field change is shown at once";
    // Editing a second field must neither replace the text nor bring back the stored value of the
    // first.
    Table.FieldByName("name").SetAsString("other field");
    EXPECT_EQ(bc.GetText(), "0000055");
    Table.Post();
    EXPECT_FALSE(bc.GetDataLink().GetEditing());
    EXPECT_EQ(bc.GetText(), "0000055");
    // A second edit that is given up: the text must return to the posted "55", not stay at "66" or
    // fall back to the value from before the first edit.
    Table.Edit();
    Table.FieldByName("code").SetAsString("66");
    Table.Cancel();
    EXPECT_FALSE(bc.GetDataLink().GetEditing());
    EXPECT_EQ(bc.GetText(), "0000055") << "cancel shows the posted value again";

    // A separate query reads the file, not the edited record in memory. It finds "55" without
    // zeros, so the padding stays in the control and is not written back by Post.
    TSQLiteQuery check(nullptr);
    check.SetDatabaseName(Db);
    check.SetSQL("SELECT code, name FROM items WHERE id = 1");
    check.Open();
    EXPECT_EQ(check.FieldByName("code").GetAsString(), "55");
    EXPECT_EQ(check.FieldByName("name").GetAsString(), "other field");
    EXPECT_EQ(bc.GetDataField(), "CODE") << "the control never renames or writes the field";
}

// A name that matches no column raises no error: the field pointer stays null and the control
// keeps the text it had before, on every record.
TEST_F(DataBindingTest, UnknownFieldLeavesTextAloneAndCloseKeepsTheLastValue) {
    TPrintBarcode bc(nullptr);
    bc.SetDataSource(&Source);
    bc.SetDataField("nosuch");
    Table.Open();
    for (Table.First(); !Table.GetEof(); Table.Next()) EXPECT_EQ(bc.GetText(), "1234");
    Table.Last();
    EXPECT_EQ(bc.GetText(), "1234");
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);

    bc.SetDataField("name");  // looked up again when the name changes
    EXPECT_EQ(bc.GetText(), "third");
    // Closing clears the field pointer, which would otherwise point into a closed data set, but
    // leaves the text.
    Table.Close();
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);
    EXPECT_EQ(bc.GetText(), "third");
    Table.Open();  // and when the data set opens
    EXPECT_EQ(bc.GetText(), "first");
}

TEST_F(DataBindingTest, FieldIsLookedUpAgainWhenTheDataSourceChanges) {
    const std::string other = MakeDatabase(Dir, "other.db",
                                           "CREATE TABLE items (code TEXT);"
                                           "INSERT INTO items VALUES ('777');");
    TSQLiteTable otherTable(nullptr);
    otherTable.SetDatabaseName(other);
    otherTable.SetTableName("items");
    // Opened before anything is bound to it, so the switch below must fetch the current record
    // without waiting for an opening.
    otherTable.Open();
    TDataSource otherSource(nullptr);
    otherSource.SetDataSet(&otherTable);

    Table.Open();
    TPrintBarcode bc(nullptr);
    // Here the field name comes before the source; the order of the two calls must not matter.
    bc.SetDataField("code");
    bc.SetDataSource(&Source);
    EXPECT_EQ(bc.GetText(), "4006381333931");
    bc.SetDataSource(&otherSource);
    EXPECT_EQ(bc.GetText(), "777");
    EXPECT_EQ(bc.GetDataLink().GetField(), otherTable.FindField("code"));
    // Moves the first table to its second record unseen, which is why "123" appears when the
    // source returns to it.
    Table.Next();
    EXPECT_EQ(bc.GetText(), "777") << "the old data set is not heard any more";

    // The control is still bound to the other source here. Once it comes back, both routes would
    // show "777", so the field pointer is compared as well.
    Source.SetDataSet(&otherTable);  // the data source itself changes its data set
    bc.SetDataSource(&Source);
    EXPECT_EQ(bc.GetDataLink().GetField(), otherTable.FindField("code"));
    Source.SetDataSet(&Table);
    EXPECT_EQ(bc.GetText(), "123");

    Source.SetEnabled(false);
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);
    // The table goes on to its third record while the source is disabled; enabling it must show
    // that record, not the one last passed on.
    Table.Next();
    EXPECT_EQ(bc.GetText(), "123") << "a disabled source passes nothing on";
    Source.SetEnabled(true);
    EXPECT_EQ(bc.GetText(), "00042");

    // Unbinding works like closing: the field pointer goes, the text stays, and later moves of the
    // table do not arrive.
    bc.SetDataSource(nullptr);
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);
    Table.First();
    EXPECT_EQ(bc.GetText(), "00042");
}

// Source and table live on the heap so that each can be freed at a chosen moment while the control
// lives on.
TEST_F(DataBindingTest, FreedDataSourceOrDataSetLeavesTheControlUnbound) {
    auto table = std::make_unique<TSQLiteTable>(nullptr);
    table->SetDatabaseName(Db);
    table->SetTableName("items");
    auto source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(table.get());
    TPrintBarcode bc(nullptr);
    bc.SetDataSource(source.get());
    bc.SetDataField("code");
    table->Open();
    table->Next();

    // The control must forget the freed source by itself; the move to the third record that
    // follows then has no listener.
    source.reset();
    EXPECT_EQ(bc.GetDataSource(), nullptr);
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);
    table->Next();
    EXPECT_EQ(bc.GetText(), "123");

    // Now the data set goes first, under an open binding.
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(table.get());
    // Binding to a table that is already open takes its current record at once, here the third.
    bc.SetDataSource(source.get());
    EXPECT_EQ(bc.GetText(), "00042");
    // Only the data set is gone: the source drops its pointer to it, while the control stays bound
    // to the source.
    table.reset();
    EXPECT_EQ(source->GetDataSet(), nullptr);
    EXPECT_EQ(bc.GetDataSource(), source.get());
    EXPECT_EQ(bc.GetDataLink().GetField(), nullptr);
    EXPECT_EQ(bc.GetText(), "00042");
    // Without a data set there is nothing to look the new name up in, so the old text remains.
    bc.SetDataField("name");
    EXPECT_EQ(bc.GetText(), "00042");
}

// With order 0 the table goes first, then the control, then the source; with order 1 the control
// goes first, then the table, then the source. Nothing is compared after the owner is gone: each
// object must have let go of the others by then, or a destructor would use freed memory.
TEST_F(DataBindingTest, ComponentsOwnedByOneFormGoInAnyOrder) {
    for (int order = 0; order < 2; ++order) {
        auto owner = std::make_unique<TComponent>(nullptr);
        TPrintBarcode* bc = nullptr;
        auto* source = new TDataSource(owner.get());
        if (order == 0) bc = new TPrintBarcode(owner.get());
        auto* table = new TSQLiteTable(owner.get());
        if (order == 1) bc = new TPrintBarcode(owner.get());
        table->SetDatabaseName(Db);
        table->SetTableName("items");
        source->SetDataSet(table);
        bc->SetDataSource(source);
        bc->SetDataField("code");
        table->Open();
        EXPECT_EQ(bc->GetText(), "4006381333931");
        owner.reset();  // frees them in reverse order of creation
    }

    // A control freed first: the data set moves on without it.
    Table.Open();
    {
        TPrintBarcode bc(nullptr);
        bc.SetDataSource(&Source);
        bc.SetDataField("code");
    }
    // Moving and closing would call into the destroyed control if its link were still registered
    // with the source.
    Table.Next();
    Table.Close();
}

// A field link hears of a change to its own field and of a new record, not of a change to
// another field; a link with no handler is told the same without calling one.
TEST_F(DataBindingTest, AFieldLinkHearsOfItsOwnFieldAndOfNewRecordsOnly) {
    TFieldDataLink bare;
    bare.SetDataSource(&Source);
    bare.SetFieldName("code");
    TFieldDataLink link;
    int changes = 0;
    // The sender must be the link itself, so a handler shared by several links could tell them
    // apart.
    link.OnDataChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &link);
        ++changes;
    };
    link.SetDataSource(&Source);
    link.SetFieldName("code");
    Table.Open();
    EXPECT_EQ(link.GetField(), Table.FindField("code"));
    // Binding and opening may call the handler too; the count starts again so that only the edits
    // below are measured.
    changes = 0;
    Table.Edit();
    Table.FieldByName("name").SetAsString("other field");
    EXPECT_EQ(changes, 0) << "another field changed";
    Table.FieldByName("code").SetAsString("77");
    EXPECT_EQ(changes, 1) << "its field changed";
    Table.Cancel();
    // Cancel may report changes of its own, so they are dropped before the move to the next record
    // is counted.
    changes = 0;
    Table.Next();
    EXPECT_EQ(changes, 1) << "a new record";
    EXPECT_EQ(bare.GetField(), Table.FindField("code"));
    Table.Close();
}

TEST_F(DataBindingTest, EachStepOfADataChangeRedrawsAVisibleControl) {
    TRecordingForm form;
    TPrintBarcode bc(nullptr);
    bc.SetBarCodeType(TBarCodeType::EAN8);
    bc.SetParent(&form.Form);
    bc.SetDataSource(&Source);
    bc.SetDataField("code");
    Table.Open();
    Table.Next();  // "123"
    // Forgets what opening and moving have drawn, so that only the direct DataChange call below is
    // recorded.
    form.Device.Clear();
    bc.DataChange(nullptr);
    std::string digits;
    for (const auto& op : form.Ops())
        if (op.Kind == TRecordedOp::TKind::Text) digits += op.Text;
    // SetText("123") and four paddings: five drawings, the last one of "0000123" and its
    // check digit. Shorter texts draw the does-not-fit mark without digits.
    ASSERT_GE(digits.size(), 8u);
    // The check digit of 0000123 is 6: 3×3 + 2×1 + 1×3 = 14, and 6 more make 20. The size is
    // asserted first because counting back from a shorter string would wrap below zero.
    EXPECT_EQ(digits.substr(digits.size() - 8), "00001236");
    EXPECT_EQ(bc.GetText(), "0000123");

    // The text must still follow the cursor after hiding, so that the control has the right value
    // when it is shown again.
    bc.Hide();
    form.Device.Clear();
    Table.Next();
    EXPECT_EQ(bc.GetText(), "0000042");
    EXPECT_TRUE(form.Ops().empty()) << "an invisible control only takes the text";
}

}  // namespace
