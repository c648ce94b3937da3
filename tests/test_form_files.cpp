// Form files: published properties written in declaration order and read back through the
// setters, drawing nothing while loading, references by name, data sets opened before Loaded,
// and bad files refused whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/data/DataClasses.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/streaming/ComponentFile.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Counts its live instances, so a test sees that a refused file left nothing behind.
class TCounted : public TComponent {
public:
    explicit TCounted(TComponent* owner) : TComponent(owner) { ++Live; }
    ~TCounted() override { --Live; }
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{"TCounted", &TComponent::ClassInfo(), {},
                                     [](TComponent* o) -> TComponent* { return new TCounted(o); }};
        return info;
    }
    const TClassInfo& ClassType() const override { return ClassInfo(); }
    static inline int Live = 0;
};

class FormFileTest : public TDefaultDisplayTest {
protected:
    void SetUp() override {
        TDefaultDisplayTest::SetUp();
        RegisterControlClasses();
        RegisterDataClasses();
        RegisterClass(TPrintBarcode::ClassInfo());
        RegisterClass(TCounted::ClassInfo());
    }

    static std::unique_ptr<TForm> Read(const std::string& text, const std::string& folder = "/") {
        auto root = ReadComponentText(text, "labels.json", folder, FormFileKind, TForm::ClassInfo());
        return std::unique_ptr<TForm>(static_cast<TForm*>(root.release()));
    }
    static std::string Write(TForm& form, const std::string& folder = "/") {
        return ComponentFileText(form, FormFileKind, folder);
    }
};

std::string FormWith(const std::string& children, const std::string& formProperties = "") {
    return R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "name": "F",
               "properties": {)" + formProperties + R"(}, "children": [)" + children + "]}}";
}

TEST_F(FormFileTest, EveryPropertyAwayFromItsDefaultSurvivesARoundTripByteForByte) {
    TForm form(nullptr);
    form.SetName("LabelForm");
    form.SetBounds(0, 0, 480, 320);
    auto* source = new TDataSource(&form);
    source->SetName("Source");
    source->SetEnabled(false);
    auto* bc = new TPrintBarcode(&form);
    bc->SetName("Code");
    bc->SetParent(&form);
    bc->SetBounds(24, 48, 300, 70);
    bc->SetColor(RGBColor(0xFF, 0xF0, 0xE0));
    bc->SetVisible(false);
    bc->SetText("CODE-39 \xC5" "BC");  // a Latin-1 letter, stored as UTF-8
    bc->SetBarCodeType(TBarCodeType::Code39);
    bc->SetClearZone(false);
    bc->SetAutoPosition(true);
    bc->SetAutoSizing(false);
    bc->SetBarColor(RGBColor(0, 0, 0x80));
    bc->SetDataField("code");
    bc->SetDataSource(source);

    const std::string first = Write(form);
    auto read = Read(first);
    const std::string second = Write(*read);
    EXPECT_EQ(first, second);

    auto* again = static_cast<TPrintBarcode*>(read->FindComponent("Code"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetParent(), read.get());
    EXPECT_EQ(again->GetText(), "CODE-39 \xC5" "BC");
    EXPECT_EQ(again->GetDataSource(), read->FindComponent("source"));
    EXPECT_EQ(again->BoundsRect(), (TRect{24, 48, 324, 118}));
    EXPECT_FALSE(again->IsLoading());
    // The text is UTF-8 in the file; the inch measures are there though they have no field.
    EXPECT_NE(first.find("\"Text\": \"CODE-39 \xC3\x85" "BC\""), std::string::npos) << first;
    for (const char* name : {"HeightInInches", "WidthInInches", "TopInInches", "LeftInInches",
                             "Magnification", "BarColor", "ClearZone", "Visible", "Enabled"})
        EXPECT_NE(first.find(std::string("\"") + name + "\""), std::string::npos) << name;
}

TEST_F(FormFileTest, PropertiesAtTheirDeclaredDefaultsAreLeftOut) {
    TForm form(nullptr);
    auto* bc = new TPrintBarcode(&form);
    bc->SetName("Code");
    const std::string text = Write(form);
    for (const char* name : {"BarCodeType", "ClearZone", "AutoPosition", "AutoSizing",
                             "BarColor", "Visible"})
        EXPECT_EQ(text.find(name), std::string::npos) << name << "\n" << text;
    for (const char* name : {"\"Text\"", "\"Width\"", "HeightInInches", "WidthInInches",
                             "TopInInches", "LeftInInches", "Magnification"})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
}

TEST_F(FormFileTest, PropertiesAreSetInDeclarationOrderWhateverTheFileSays) {
    struct TCase {
        std::string Properties;
        double Magnification;
        int Width;
    };
    const TCase cases[] = {
        // With the declared default type a stored magnification is not taken.
        {R"("Magnification": 2.0, "Width": 150)", 1.0, 150},
        // With the type stored it is, even when the file lists it first.
        {R"("Magnification": 2.0, "BarCodeType": "EAN13", "Width": 150)", 2.0, 150},
        {R"("Magnification": 3.0, "BarCodeType": "Code39", "Width": 150)", 1.0, 150},
        // The inch measures set the bounds again after the pixel bounds.
        {R"("WidthInInches": 2.0, "Width": 50)", 1.0, 192},
    };
    for (const auto& c : cases) {
        auto form = Read(FormWith(R"({"class": "TPrintBarcode", "name": "B", "properties": {)" +
                                  c.Properties + "}}"));
        auto* bc = static_cast<TPrintBarcode*>(form->FindComponent("B"));
        EXPECT_EQ(bc->GetMagnification(), c.Magnification) << c.Properties;
        EXPECT_EQ(bc->GetWidth(), c.Width) << c.Properties;
    }
    Screen.SetPixelsPerInch(120);  // at the screen's resolution of the moment
    auto form = Read(FormWith(R"({"class": "TPrintBarcode", "name": "B",
                                 "properties": {"WidthInInches": 2.0}})"));
    EXPECT_EQ(form->FindComponent("B") ? static_cast<TControl*>(form->FindComponent("B"))->GetWidth()
                                       : 0,
              240);
}

TEST_F(FormFileTest, ReferencesResolveWhateverTheirOrderAndDataSetsOpenBeforeLoaded) {
    const std::string dir = TempDir("form-refs");
    const std::string db = MakeSampleDatabase(dir);
    // The control and its data source come before what they refer to.
    const std::string text = FormWith(R"(
        {"class": "TPrintBarcode", "name": "Code",
         "properties": {"BarCodeType": "EAN13", "DataField": "code", "DataSource": "Source"}},
        {"class": "TDataSource", "name": "Source", "properties": {"DataSet": "Products"}},
        {"class": "TSQLiteQuery", "name": "Products",
         "properties": {"Active": true, "DatabaseName": "sample.db",
                        "SQL": "SELECT code FROM products WHERE id = 6"}})");
    auto form = Read(text, dir);
    auto* query = static_cast<TSQLiteQuery*>(form->FindComponent("Products"));
    ASSERT_TRUE(query->GetActive());
    EXPECT_EQ(query->GetDatabaseName(), db);  // relative to the file's folder
    // Bound and opened once everything was read: the control shows the padded value.
    EXPECT_EQ(static_cast<TPrintBarcode*>(form->FindComponent("Code"))->GetText(), "000424365350");
    // Written back beside the database, the name is relative again.
    EXPECT_NE(Write(*form, dir).find("\"DatabaseName\": \"sample.db\""), std::string::npos);
    // A file name given as empty stays empty: it names no file in the folder.
    auto blank = Read(FormWith(R"({"class": "TSQLiteQuery", "name": "Q",
                                   "properties": {"DatabaseName": ""}})"), dir);
    EXPECT_EQ(static_cast<TSQLiteQuery*>(blank->FindComponent("Q"))->GetDatabaseName(), "");
}

// While a file is read its controls store and draw nothing: a Code 128 control, which sizes
// itself to its symbol when drawn on its own canvas, keeps the bounds the file holds, also
// when its text comes from a data set the file opens, and is written back with them. Shown,
// it sizes itself as a control made in code does.
TEST_F(FormFileTest, ReadingAFileDrawsNothingAndTheShownFormSizesItsControlsAsBefore) {
    const std::string dir = TempDir("form-loading");
    MakeSampleDatabase(dir);
    const std::string control = R"({"class": "TPrintBarcode", "name": "Code", "properties": {
        "Left": 10, "Top": 10, "Width": 150, "Height": 80, "Text": "HELLO 128",
        "BarCodeType": "Code128")";
    const std::string data = R"(
        {"class": "TSQLiteQuery", "name": "Products",
         "properties": {"Active": true, "DatabaseName": "sample.db",
                        "SQL": "SELECT code FROM products WHERE id = 6"}},
        {"class": "TDataSource", "name": "Source", "properties": {"DataSet": "Products"}},)";
    const std::string files[] = {
        FormWith(control + "}}", R"("Width": 800)"),
        FormWith(data + control + R"(, "DataField": "code", "DataSource": "Source"}})",
                 R"("Width": 800)"),
    };
    for (const std::string& file : files) {
        auto form = Read(file, dir);
        auto* read = static_cast<TPrintBarcode*>(form->FindComponent("Code"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->BoundsRect(), (TRect{10, 10, 160, 90})) << file;
        EXPECT_FALSE(read->IsLoading());
        EXPECT_TRUE(form->NeedsPaint());
        const std::string written = Write(*form, dir);
        EXPECT_NE(written.find("\"Width\": 150,"), std::string::npos) << written;
        EXPECT_NE(written.find("\"Height\": 80,"), std::string::npos) << written;

        TForm made(nullptr);
        made.SetBounds(0, 0, 800, 480);
        auto* code = new TPrintBarcode(&made);
        code->SetParent(&made);
        code->SetBounds(10, 10, 150, 80);
        code->SetBarCodeType(TBarCodeType::Code128);
        code->SetText(read->GetText());
        made.PaintSettled();
        form->PaintSettled();
        EXPECT_NE(read->GetWidth(), 150);
        EXPECT_EQ(read->BoundsRect(), code->BoundsRect()) << read->GetText();
    }
}

TEST_F(FormFileTest, ABadFileGivesOneErrorWithItsPlaceAndLeavesNothing) {
    const std::string counted = R"({"class": "TCounted", "name": "Early"},)";
    struct TCase {
        std::string Text;
        std::string Says;
    };
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    // Five levels lead to the property: 59 arrays in it make 64 levels, the most a file has.
    const auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    const TCase cases[] = {
        {FormWith(counted + R"({"class": "TPrintBarcode", "name": "A"},
                               {"class": "TPrintBarcode", "name": "B",
                                "properties": {"BarCodeType": "EAN14"}})"),
         "labels.json: /object/children/2/properties/BarCodeType: \"EAN14\" is not a "
         "TBarCodeType value"},
        {"{\"barcd\": \"form\",\n \"version\": 1,\n \"object\": {\"class\" \"TForm\"}}",
         "labels.json: line 3, column 27: not valid JSON: syntax error"},
        {"{\"class\" \"TForm\"}", "labels.json: line 1, column 16: not valid JSON: syntax error"},
        {"\n{\"class\" \"TForm\"}", "labels.json: line 2, column 16: not valid JSON: syntax error"},
        {FormWith(counted + R"({"class": "TLabel", "name": "L"})"),
         "/object/children/1/class: unknown class \"TLabel\""},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Colour": "#ffffff"}})"),
         "/object/children/1/properties/Colour: unknown property \"Colour\" of TPrintBarcode"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"DataSource": "Nowhere"}})"),
         "/object/children/1/properties/DataSource: no component named \"Nowhere\" in the file"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"DataSource": "Early"}})"),
         "labels.json: /object/children/1/properties/DataSource: Early is a TCounted, not a "
         "TDataSource"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Width": "wide"}})"),
         "/object/children/1/properties/Width: takes a whole number, not a string \"wide\""},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Width": 3000000000}})"),
         "/object/children/1/properties/Width: 3000000000 is out of the 32-bit range"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"BarColor": "red"}})"),
         "/object/children/1/properties/BarColor: \"red\" is not a colour"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Text": 12}})"),
         "/object/children/1/properties/Text: takes a string, not an integer 12"},
        {FormWith(counted + R"({"class": "TCounted", "name": "early"})"),
         "/object/children/1/name: a component named early already exists"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "name": "B", "name": "C"})"),
         "/object/children/1: the key \"name\" appears twice"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Width": )" + deep + "}}"),
         "nested deeper than 64 levels"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Width": )" + nest(59) + "}}"),
         "/object/children/1/properties/Width: takes a whole number, not an array"},
        {FormWith(counted + R"({"class": "TPrintBarcode", "properties": {"Width": )" + nest(60) + "}}"),
         "/0/0: nested deeper than 64 levels"},
        {FormWith(counted + R"({"class": "TSQLiteQuery", "name": "Q",
                                "properties": {"DatabaseName": "missing.db", "SQL": "SELECT 1",
                                               "Active": true}})"),
         "/object/children/1/properties/Active: "},
        {R"({"barcd": "report", "version": 1, "object": {"class": "TForm"}})",
         "/barcd: a form file says \"barcd\": \"form\", not \"report\""},
        {R"({"barcd": "form", "version": 2, "object": {"class": "TForm"}})",
         "/version: version 2 is not known here"},
        {R"({"barcd": "form", "version": 1, "object": {"class": "TPrintBarcode"}})",
         "/object/class: a form file holds a TForm, not a TPrintBarcode"},
    };
    for (const auto& c : cases) {
        try {
            Read(c.Text);
            ADD_FAILURE() << "read: " << c.Text;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
        EXPECT_EQ(TCounted::Live, 0) << c.Says;
    }
}

TEST_F(FormFileTest, FilesThatCannotBeReadAtAllSayWhy) {
    const std::string dir = TempDir("form-files");
    try {
        ReadComponentFile(dir + "/none.json", FormFileKind, TForm::ClassInfo());
        ADD_FAILURE();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("none.json: cannot read: No such file"),
                  std::string::npos) << e.what();
    }
    {
        std::ofstream big(dir + "/big.json");
        big << std::string(17u << 20, ' ');
    }
    try {
        ReadComponentFile(dir + "/big.json", FormFileKind, TForm::ClassInfo());
        ADD_FAILURE();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 16 MiB"), std::string::npos) << e.what();
    }
}

// The written text: a component a line, children two spaces further in than the line that
// opens their list (down to a fixed depth), and at most four times the compact form, for a
// plain form, a nest of forms as deep as a file may go and a crowd of small controls.
TEST_F(FormFileTest, TheTextIsAtMostFourTimesItsCompactFormWithChildrenTwoSpacesIn) {
    std::string nest = R"({"class": "TPaintBox"})";
    for (int level = 0; level < 29; ++level)
        nest = R"({"class": "TForm", "children": [{"class": "TPaintBox"}, )" + nest + "]}";
    std::string crowd;
    for (int i = 0; i < 500; ++i) crowd += std::string(i ? ", " : "") + R"({"class": "TPaintBox"})";
    const std::string files[] = {
        FormWith(R"({"class": "TPrintBarcode", "name": "Code", "properties": {"Text": "Caf\u00e9"}},
                    {"class": "TCounted", "name": "Counter"})", R"("Width": 400)"),
        FormWith(nest),
        FormWith(crowd),
    };
    for (const std::string& file : files) {
        const std::string text = Write(*Read(file));
        SCOPED_TRACE(text.substr(0, 400));
        const std::string compact = nlohmann::json::parse(text).dump();
        EXPECT_LE(text.size(), 4 * compact.size());
        std::istringstream lines(text);
        std::string line;
        std::string previous;
        std::size_t before = 0;
        while (std::getline(lines, line)) {
            const std::size_t indent = line.find_first_not_of(' ');
            if (!previous.empty() && (previous.back() == '[' || previous == "{")) {
                // Sixteen levels in, 32 spaces, the lines go no further in.
                EXPECT_TRUE((indent == before + 2 && indent <= 32) ||
                            (indent == before && indent == 32))
                    << line;
            } else if (!previous.empty()) {
                EXPECT_LE(indent, before) << line;
            }
            previous = line;
            before = indent;
        }
        // And it reads back to the same text.
        EXPECT_EQ(Write(*Read(text)), text);
    }
}

// A form whose text with spaces is past the bound is written without them and reads back as it
// was; one past the bound even so is refused, and nothing is written.
// Exactly at the bound: a text of 16 MiB with its spaces is written with them, and one of
// 16 MiB without them is written without them; either file reads back.
TEST_F(FormFileTest, AFormOfExactly16MiBIsWritten) {
    const std::string dir = TempDir("form-files-exact");
    TForm form(nullptr);
    form.SetName("F");
    auto* query = new TSQLiteQuery(&form);
    query->SetName("Q");
    for (const bool spaced : {true, false}) {
        const auto size = [&] {
            const std::string text = Write(form, dir);
            // Without spaces, the file is the compact text and its line end.
            return spaced ? text.size() : nlohmann::json::parse(text).dump().size() + 1;
        };
        query->SetSQL("x");
        query->SetSQL(std::string(1 + MaxComponentFileBytes - size(), 'x'));
        ASSERT_EQ(size(), MaxComponentFileBytes);
        const std::string path = dir + "/exact.json";
        WriteComponentFile(path, form, FormFileKind);
        EXPECT_EQ(fs::file_size(path), MaxComponentFileBytes) << spaced;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.find("\": ") != std::string::npos, spaced);
        // ... and read back.
        const auto back = ReadComponentFile(path, FormFileKind, TForm::ClassInfo());
        EXPECT_EQ(static_cast<TSQLiteQuery*>(back->FindComponent("Q"))->GetSQL(), query->GetSQL());
    }
}

TEST_F(FormFileTest, AFormAtTheSizeLimitIsSavedAndReadsBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "16 MiB of controls made, written and read back take minutes under the "
                    "sanitizers; the plain build holds the limit";
#endif
    const std::string dir = TempDir("form-files-limit");
    TForm form(nullptr);
    form.SetName("Big");
    auto add = [&](long count) {
        for (long i = 0; i < count; ++i) {
            auto* box = new TPaintBox(&form);
            char name[16];
            std::snprintf(name, sizeof name, "P%07zu", form.GetComponents().size());
            box->SetName(name);
            box->SetBounds(100 + static_cast<int>(i % 2), 200, 20, 10);
            box->SetParent(&form);
        }
    };
    // The compact text a child takes, from two small forms.
    auto compact = [&] { return nlohmann::json::parse(Write(form)).dump().size(); };
    add(10);
    const std::size_t ten = compact();
    add(10);
    const std::size_t each = (compact() - ten) / 10;
    const std::size_t base = ten - 10 * each;
    add(static_cast<long>((MaxComponentFileBytes - base) / each) - 20 - 100);

    const std::string path = dir + "/big.json";
    WriteComponentFile(path, form, FormFileKind);
    const auto size = fs::file_size(path);
    EXPECT_LE(size, MaxComponentFileBytes);
    EXPECT_GT(size, MaxComponentFileBytes - 200 * each);
    EXPECT_GT(Write(form).size(), MaxComponentFileBytes) << "the spaced text would not fit";
    std::unique_ptr<TComponent> back = ReadComponentFile(path, FormFileKind, TForm::ClassInfo());
    EXPECT_EQ(back->GetComponents().size(), form.GetComponents().size());
    EXPECT_EQ(ComponentFileText(*back, FormFileKind, dir), ComponentFileText(form, FormFileKind, dir));
    back.reset();

    add(200);
    const std::string past = dir + "/past.json";
    try {
        WriteComponentFile(past, form, FormFileKind);
        ADD_FAILURE() << "written";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(past + ": the form takes ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(" bytes even without spaces, more than a file may "
                                             "hold (16 MiB)"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(past));
}

TEST(BarcdFormTest, TheExampleFormShowsTheSecondProductAndBothDecodersReadIt) {
    // The example sits in examples/ and reads ../out/sample.db, as make demo builds it.
    const std::string root = TempDir("form-example");
    fs::create_directories(root + "/examples");
    fs::create_directories(root + "/out");
    fs::copy_file(ExampleFile("label-form.json"), root + "/examples/label-form.json");
    MakeSampleDatabase(root + "/out");
    auto r = RunBarcd("form " + root + "/examples/label-form.json --record 2 -o " + root + "/f.png");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The second product is 800310891819, drawn with its check digit; its id is the Code 39.
    const std::string png = ShellQuote(root + "/f.png");
    EXPECT_EQ(RunCommand("zbarimg --quiet --raw -Sdisable -Sean13.enable " + png).Out,
              "8003108918194\n");
    EXPECT_EQ(RunCommand("zbarimg --quiet --raw -Sdisable -Scode39.enable " + png).Out, "2\n");
    EXPECT_NE(RunCommand("ZXingReader -format EAN-13 " + png).Out.find("Text:       \"8003108918194\""),
              std::string::npos);

    r = RunBarcd("form " + root + "/examples/label-form.json --save " + root + "/examples/copy.json");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Saved without being shown, the controls keep the bounds the file gave them.
    std::ifstream copy(root + "/examples/copy.json");
    const std::string copied((std::istreambuf_iterator<char>(copy)), {});
    EXPECT_NE(copied.find("\"Width\": 160, \"Height\": 80,"), std::string::npos)
        << copied;
    r = RunBarcd("form " + root + "/examples/copy.json --record 240 -o " + root + "/g.png");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    r = RunBarcd("form " + root + "/examples/copy.json --record 241 -o " + root + "/h.png");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("has no record 241, only 240"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(root + "/h.png"));
}

}  // namespace
