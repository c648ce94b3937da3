// Files, data and output places that fight back, as barcd meets them: form files that are
// truncated, nested 10,000 deep, 1 GB long or full of duplicate keys; CSV files with a 100 MB
// line or unbalanced quotes; databases that are locked, corrupt or not databases at all;
// output folders that are read-only or full, and /dev/full. Each gives one line naming what
// is wrong, exits with 1, leaves no file behind and never crashes.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// barcd refused with exit code 1 and one line saying `says`, and `out` stayed empty.
void ExpectRefused(const TCommandResult& r, const std::string& says, const std::string& out,
                   const std::string& what) {
    EXPECT_EQ(r.ExitCode, 1) << what << ": " << r.Err;
    EXPECT_EQ(r.Err.rfind("barcd: ", 0), 0u) << what << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << what << ": " << r.Err;
    EXPECT_NE(r.Err.find(says), std::string::npos) << what << ": " << r.Err;
    EXPECT_EQ(Entries(out), std::vector<std::string>{}) << what;
}

// The largest resident size of the children waited for so far, in KiB.
long ChildrenPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;  // the sanitizer's own memory makes peaks meaningless
#else
constexpr bool Sanitized = false;
#endif

class HostileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("hostile-") + info->name());
        Out = Dir + "/out";
        fs::create_directories(Out);
    }

    // barcd form on a file, asked both to paint it and to write it back into Out.
    TCommandResult Form(const std::string& file) {
        return RunBarcd("form " + ShellQuote(file) + " -o " + ShellQuote(Out + "/form.png") +
                        " --save " + ShellQuote(Out + "/form.json"));
    }
    TCommandResult RenderCsv(const std::string& csv) {
        return RunBarcd("render --csv " + ShellQuote(csv) + " --field code --type Code128 -o " +
                        ShellQuote(Out + "/code.png"));
    }
    TCommandResult RenderDb(const std::string& db) {
        return RunBarcd("render --db " + ShellQuote(db) +
                        " --sql 'SELECT code FROM products WHERE id = 1' --field code"
                        " --type EAN13 -o " + ShellQuote(Out + "/code.png"));
    }

    std::string Dir;
    std::string Out;
};

// A form with a data set over the sample database, as a user writes one.
std::string SampleForm(const std::string& databaseName, int busyTimeoutMs = 5000) {
    const std::string query = R"("DatabaseName": ")" + databaseName + R"(", "BusyTimeoutMs": )" +
                              std::to_string(busyTimeoutMs) + ",";
    return R"({"barcd": "form", "version": 1,
  "object": {"class": "TForm", "name": "F", "properties": {"Width": 300, "Height": 120},
    "children": [
      {"class": "TSQLiteQuery", "name": "Q",
       "properties": {)" + query + R"(
                      "SQL": "SELECT code FROM products ORDER BY id", "Active": true}},
      {"class": "TDataSource", "name": "S", "properties": {"DataSet": "Q"}},
      {"class": "TPrintBarcode", "name": "B",
       "properties": {"Left": 8, "Top": 8, "BarCodeType": "EAN13", "DataField": "code",
                      "DataSource": "S"}}]}})";
}

TEST_F(HostileFileTest, ATruncatedFormFileIsRefusedWhereverItEnds) {
    MakeSampleDatabase(Dir);
    const std::string whole = SampleForm("sample.db");
    ASSERT_EQ(Form(WriteFile(Dir, "whole.json", whole)).ExitCode, 0);
    fs::remove_all(Out);
    fs::create_directories(Out);
    // Cut inside keys, strings, numbers, between tokens and just before the last brace.
    for (std::size_t cut = 0; cut < whole.size(); cut += whole.size() / 23 + 1) {
        const std::string file = WriteFile(Dir, "cut.json", whole.substr(0, cut));
        ExpectRefused(Form(file), file + ": ", Out, "cut at " + std::to_string(cut));
    }
    const std::string file = WriteFile(Dir, "cut.json", whole.substr(0, whole.size() - 1));
    ExpectRefused(Form(file), "not valid JSON", Out, "the last brace missing");
}

TEST_F(HostileFileTest, NestingTenThousandDeepIsRefusedBeforeItIsBuilt) {
    const std::string arrays = std::string(10000, '[') + std::string(10000, ']');
    std::string objects;
    for (int i = 0; i < 10000; ++i) objects += R"({"class": )";
    objects += "1" + std::string(10000, '}');
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"arrays", R"({"barcd": "form", "version": 1, "object": {"class": "TForm", )"
                   R"("properties": {"Width": )" + arrays + "}}}"},
        {"objects", R"({"barcd": "form", "version": 1, "object": )" + objects + "}"},
    };
    for (const auto& c : cases)
        ExpectRefused(Form(WriteFile(Dir, std::string(c.Name) + ".json", c.Text)),
                      "nested deeper than 64 levels", Out, c.Name);
}

TEST_F(HostileFileTest, AGigabyteFormFileIsRefusedByItsSizeWithoutBeingRead) {
    const std::string file = WriteFile(Dir, "huge.json", R"({"barcd": "form", "version": 1, )");
    fs::resize_file(file, std::uintmax_t{1} << 30);  // sparse: takes no room on the disk
    ExpectRefused(Form(file), file + ": the file is larger than 16 MiB", Out, "1 GiB");
    if (!Sanitized) {
        EXPECT_LT(ChildrenPeakKiB(), 64 * 1024);
    }
}

TEST_F(HostileFileTest, DuplicateKeysAreRefusedWithTheirPlace) {
    std::string thousand = R"("Tag": 1)";
    for (int i = 1; i < 1000; ++i) thousand += R"(, "Tag": 1)";
    const struct {
        std::string Text;
        std::string Says;
    } cases[] = {
        {R"({"barcd": "form", "barcd": "form", "version": 1, "object": {"class": "TForm"}})",
         ": /: the key \"barcd\" appears twice"},
        {R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "class": "TForm"}})",
         ": /object: the key \"class\" appears twice"},
        {R"({"barcd": "form", "version": 1, "object": {"class": "TForm",
             "properties": {"Width": 10, "Height": 10, "Width": 20}}})",
         ": /object/properties: the key \"Width\" appears twice"},
        {R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "children": [
             {"class": "TPrintBarcode"}, {"class": "TPrintBarcode", "name": "A", "name": "A"}]}})",
         ": /object/children/1: the key \"name\" appears twice"},
        // A thousand keys, all the same.
        {R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "properties": {)" +
             thousand + "}}}",
         ": /object/properties: the key \"Tag\" appears twice"},
    };
    for (const auto& c : cases) {
        const std::string file = WriteFile(Dir, "dup.json", c.Text);
        ExpectRefused(Form(file), file + c.Says, Out, c.Says);
    }
}

// An object of 300,000 keys (6 MB) is read in time linear in its keys and refused at the
// first one that is no property; the reader once searched the object for each key it added.
TEST_F(HostileFileTest, AnObjectOfManyKeysIsReadOnceAndRefusedAtItsFirstUnknownKey) {
    std::string keys;
    for (int i = 0; i < 300000; ++i) keys += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 1";
    const std::string file = WriteFile(
        Dir, "keys.json",
        R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "properties": {)" + keys +
            "}}}");
    ExpectRefused(Form(file), file + ": /object/properties/k0: unknown property \"k0\" of TForm",
                  Out, "many keys");
}

TEST_F(HostileFileTest, ACsvLineOf100MegabytesIsRefusedWithoutHoldingIt) {
    const std::string csv = Dir + "/long.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "code\n";
        const std::string block(1 << 20, 'A');
        for (int i = 0; i < 100; ++i) out << block;
        out << "\n";
    }
    ExpectRefused(RenderCsv(csv),
                  "record 1: field \"code\": the value is 100.0 MiB, larger than the 16 MiB a "
                  "value is read up to",
                  Out, "100 MB line");
    // The file is not held: at most the record limit and the reader's own needs.
    if (!Sanitized) {
        EXPECT_LT(ChildrenPeakKiB(), 96 * 1024);
    }

    // The same inside quotes that never close.
    {
        std::ofstream out(csv, std::ios::binary | std::ios::trunc);
        out << "code\n\"";
        const std::string block(1 << 20, 'B');
        for (int i = 0; i < 100; ++i) out << block;
    }
    ExpectRefused(RenderCsv(csv),
                  csv + ": line 2: a quoted field is not closed before the end of the file", Out,
                  "100 MB in quotes");
}

// A value past 16 MiB in a field a record reads besides its text (its file name, caption or
// type) is that record's error; the record was once written with the value left out.
TEST_F(HostileFileTest, AValueTooLargeForANameCaptionOrTypeIsItsRecordsError) {
    const std::string csv = Dir + "/values.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "code,extra\n4006381333931," << std::string((16 << 20) + 1, 'n') << "\n"
            << "5901234123457,EAN13\n";
    }
    const std::string why =
        "field \"extra\": its record is larger than the 16 MiB a record is read up to";
    const std::string base = "--csv " + ShellQuote(csv) + " --field code";
    const struct {
        std::string Args;
        std::vector<std::string> Written;
    } cases[] = {
        {"batch " + base + " --type EAN13 --name '{extra}.png' --out-dir " + ShellQuote(Out),
         {"EAN13.png"}},
        {"batch " + base + " --type EAN13 --caption-field extra --out-dir " + ShellQuote(Out),
         {"2.png"}},
        {"batch " + base + " --type-field extra --out-dir " + ShellQuote(Out), {"2.png"}},
        {"check " + base + " --type EAN13 --caption-field extra", {}},
        {"render " + base + " --type EAN13 --caption-field extra -o " + ShellQuote(Out + "/r.png"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const TCommandResult r = RunBarcd(c.Args);
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        const bool check = c.Args.rfind("check", 0) == 0;
        EXPECT_NE((check ? r.Out : r.Err).find(check ? "1: ?: " + why : "barcd: record 1: " + why),
                  std::string::npos)
            << r.Out << r.Err;
        EXPECT_EQ(Entries(Out), c.Written);
        for (const auto& f : c.Written) fs::remove(Out + "/" + f);
    }
}

TEST_F(HostileFileTest, UnbalancedQuotesAreRefusedWithTheirLine) {
    const struct {
        const char* Text;
        const char* Says;
    } cases[] = {
        {"code\n\"abc\n2\n", "line 2: a quoted field is not closed before the end of the file"},
        {"\"code\n1\n", "line 1: a quoted field is not closed before the end of the file"},
        {"code\n\"ab\"c\n", "line 2: text after the closing quote of field 1"},
        {"code,name\n1,\"x\"\"\n",
         "line 2: a quoted field is not closed before the end of the file"},
    };
    for (const auto& c : cases) {
        const std::string csv = WriteFile(Dir, "quotes.csv", c.Text);
        ExpectRefused(RenderCsv(csv), csv + ": " + c.Says, Out, c.Text);
    }
}

TEST_F(HostileFileTest, ALockedDatabaseIsWaitedForThenReported) {
    const std::string db = MakeSampleDatabase(Dir);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string form = WriteFile(Dir, "form.json", SampleForm("sample.db", 200));
    ExpectRefused(Form(form), "database is locked (gave up after 200 ms)", Out, "locked");
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(Form(form).ExitCode, 0) << "once the lock is gone";
}

TEST_F(HostileFileTest, CorruptFilesAndFilesThatAreNoDatabaseAreReported) {
    const std::string good = MakeSampleDatabase(Dir);
    const std::string bytes = ReadText(good);
    ASSERT_GT(bytes.size(), 8192u);
    const std::string garbage(4096, '\xA5');
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"header.db", garbage + bytes.substr(4096), "file is not a database"},
        {"pages.db", bytes.substr(0, 4096) + garbage + bytes.substr(8192),
         "database disk image is malformed"},
        {"cut.db", bytes.substr(0, bytes.size() / 2), "database disk image is malformed"},
        {"text.db", "id,code\n1,400638133393\n", "file is not a database"},
        {"png.db", ReadText(ExampleFile("../docs/images/ean13.png")), "file is not a database"},
    };
    for (const auto& c : cases) {
        const std::string db = WriteFile(Dir, c.Name, c.Bytes);
        ExpectRefused(RenderDb(db), c.Says, Out, c.Name);
        EXPECT_NE(RenderDb(db).Err.find(db), std::string::npos) << c.Name;
    }
}

// Runs a shell command line with `dir` read-only for it: by its mode where that binds the
// user, else (root ignores modes) in a mount namespace of its own where dir is mounted
// read-only. Empty when neither can be had.
std::string WithReadOnly(const std::string& dir, const std::string& commandLine) {
    if (::geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
        return commandLine;
    }
    if (RunCommand("unshare -rm true").ExitCode != 0) return {};
    const std::string d = ShellQuote(dir);
    return "unshare -rm sh -c " +
           ShellQuote("mount --bind " + d + " " + d + " && mount -o remount,bind,ro " + d + " && " +
                      commandLine);
}

TEST_F(HostileFileTest, AReadOnlyOutputFolderIsReportedAndLeftAlone) {
    MakeSampleDatabase(Dir);
    const std::string form = WriteFile(Dir, "form.json", SampleForm("sample.db"));
    const struct {
        std::string Name;
        std::string Args;
    } cases[] = {
        {"png", "render --type Code128 --text ABC -o " + ShellQuote(Out + "/a.png")},
        {"svg", "render --type EAN13 --text 400638133393 -o " + ShellQuote(Out + "/a.svg")},
        {"pdf", "render --type Code39 --text ABC -o " + ShellQuote(Out + "/a.pdf")},
        {"form png", "form " + ShellQuote(form) + " -o " + ShellQuote(Out + "/f.png")},
        {"form json", "form " + ShellQuote(form) + " --save " + ShellQuote(Out + "/f.json")},
    };
    for (const auto& c : cases) {
        const std::string command = WithReadOnly(Out, ShellQuote(BARCD_EXE) + " " + c.Args);
        if (command.empty()) GTEST_SKIP() << "no way to make a folder read-only for root here";
        const TCommandResult r = RunCommand(command);
        EXPECT_EQ(r.ExitCode, 1) << c.Name << ": " << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Name << ": " << r.Err;
        const bool named = r.Err.find("Read-only file system") != std::string::npos ||
                           r.Err.find("Permission denied") != std::string::npos;
        EXPECT_TRUE(named) << c.Name << ": " << r.Err;
        EXPECT_NE(r.Err.find(Out), std::string::npos) << c.Name << ": " << r.Err;
    }
    fs::permissions(Out, fs::perms::owner_all);
    EXPECT_EQ(Entries(Out), std::vector<std::string>{});
}

TEST_F(HostileFileTest, AFullDeviceOrFolderIsReportedAndLeavesNoFile) {
    MakeSampleDatabase(Dir);
    const std::string form = WriteFile(Dir, "form.json", SampleForm("sample.db"));
    for (const char* format : {"png", "svg", "pdf"}) {
        const TCommandResult r = RunBarcd(
            std::string("render --type Code128 --text ABC --format ") + format + " -o /dev/full");
        EXPECT_EQ(r.ExitCode, 1) << format << ": " << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << format << ": " << r.Err;
        EXPECT_NE(r.Err.find("/dev/full"), std::string::npos) << format << ": " << r.Err;
        EXPECT_NE(r.Err.find("No space left on device"), std::string::npos)
            << format << ": " << r.Err;
    }
    const TCommandResult saved = RunBarcd("form " + ShellQuote(form) + " --save /dev/full");
    EXPECT_EQ(saved.ExitCode, 1) << saved.Err;
    EXPECT_NE(saved.Err.find("No space left on device"), std::string::npos) << saved.Err;

    // A folder that fills up part of the way through a file: a small file system of its own
    // (the 1-bit PNG of this symbol is about 27 KB).
    if (RunCommand("unshare -rm true").ExitCode != 0)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    const std::string out = ShellQuote(Out);
    const std::string render = ShellQuote(BARCD_EXE) +
                               " render --type Code39 --text 'FILLS THE DISK' --width 3000"
                               " --height 3000 --dpi 300 -o " +
                               ShellQuote(Out + "/big.png");
    const TCommandResult r =
        RunCommand("unshare -rm sh -c " +
                   ShellQuote("mount -t tmpfs -o size=16k tmpfs " + out + " && " + render +
                              "; status=$?; ls -A " + out + " >&2; exit $status"));
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("barcd: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
    // The listing after the failure shows nothing: the temporary file went too.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
}

}  // namespace
