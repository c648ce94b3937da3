// barcd batch: a file per record, each through a control bound to its field; safe names
// checked before anything is written; files whole whatever happens to the run; the same
// files on any number of threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "cli/FileNames.h"
#include "cli/Usage.h"
#include "platform/data/SQLiteDataSets.h"
#include "symbology/CheckDigit.h"
#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

// Exercises batch runs from the outside: a test starts the tool as a process, then judges it by
// its exit code, its stderr text and the bytes of the files it leaves. Exit code 0 stands for a
// complete run, 1 for records that failed or names that collide, and 2 for a command line that
// cannot work. The two name pattern tests call the pattern class directly instead. The others
// share a fixture that gives each test its own folder and sample database, so a run's output can
// be compared with a full listing of a folder. Several tests run the tool repeatedly on one output
// folder, where the order of runs and removals matters.
extern char** environ;

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which IsWholePng then turns down.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The files of a folder by name, with their bytes; dot files too.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
    // One level only: tests whose names hold folders walk the tree themselves. The map sorts by
    // name, so two listings compare equal whatever order the directory gives. A missing folder
    // throws, which fails the test that asked.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = ReadBytes(e.path());
    return files;
}

// A PNG that was written to its end: the signature first and the IEND chunk last.
bool IsWholePng(const std::string& bytes) {
    // Both constants stay ahead of the size test below because that test uses their lengths.
    static const std::string signature = "\x89PNG\r\n\x1A\n";
    // The explicit length is needed: the chunk starts with zero bytes, and a plain C string would
    // end at the first one and leave nothing to compare.
    static const std::string iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // The size test comes first so that the subtraction in the last comparison cannot wrap below
    // zero. A file cut off anywhere before its end fails, since its last 12 bytes are then not the
    // closing chunk.
    return bytes.size() > signature.size() + iend.size() && bytes.rfind(signature, 0) == 0 &&
           bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0;
}

// The EAN text a bound control draws for a stored code: padded to 12 (EAN13) or 7 (EAN8)
// digits, the check digit appended.
std::string AsDrawn(std::string code, const std::string& type) {
    // Types other than EAN8 are padded to 12. A code already longer than that, such as a full
    // 13-digit number, passes through unchanged with its own check digit.
    const std::size_t pad = type == "EAN8" ? 7 : 12;
    while (code.size() < pad) code = "0" + code;
    // EAN weights alternate 1 and 3 with the 3 on the last data digit, so 12 digits start with 1
    // and 7 digits with 3. For 400638133393 the weighted sum is 89, which gives check digit 1.
    if (code.size() == 12) code += Mod10CheckCharacter(code, 1, 3);
    // This cannot add a second digit to an EAN-13: the text is 13 long by now, not 7.
    if (code.size() == 7) code += Mod10CheckCharacter(code, 3, 1);
    return code;
}

// Read from the left, "{{" is a brace, "{id}" gives 42 and "}}" is a brace again, so the name
// begins "{42}". Then "{#}" gives the record number 7, and the slash in "a/b" becomes "_" so that
// a value cannot add a folder.
TEST(BarcdNamePatternTest, BracesNameFieldsAndDoubledBracesStandForThemselves) {
    const cli::TNamePattern pattern("{{{id}}}-{#}-{code}{id}.png");
    // A field used twice is listed once, in order of first use, and "{#}" is not listed because it
    // needs no data.
    EXPECT_EQ(pattern.Fields(), (std::vector<std::string>{"id", "code"}));
    // The lookup uses at(), which throws for an unknown name, so asking the record for "#" would
    // fail the test.
    const std::map<std::string, std::string> record = {{"id", "42"}, {"code", "a/b"}};
    EXPECT_EQ(pattern.NameFor(7, [&](const std::string& f) { return record.at(f); }),
              "{42}-7-a_b42.png");
    // A name that would start with a dot does not.
    EXPECT_EQ(cli::TNamePattern("{code}.png").NameFor(1, [](const std::string&) {
        return std::string(".x");
    }), "_x.png");
}

// "{n/K}" is whole-number division of the record number: 999/1000 gives folder 0, 1000/1000 gives
// 1 and 123456/1000 gives 123. Slashes written in the pattern make folders, unlike slashes that
// come from a field.
TEST(BarcdNamePatternTest, FoldersOfThePatternAndRecordNumbersDivided) {
    // Whatever the field, the value starts with a dot, so both folder and file positions show the
    // dot turned into "_".
    const auto id = [](const std::string&) { return std::string(".x"); };
    struct TCase {
        std::string Pattern;
        long Record;
        std::string Name;
    };
    const TCase cases[] = {
        {"{n/1000}/{id}.png", 1, "0/_x.png"},
        {"{n/1000}/{id}.png", 999, "0/_x.png"},
        {"{n/1000}/{id}.png", 1000, "1/_x.png"},
        {"{n/1000}/{id}.png", 123456, "123/_x.png"},
        {"{id}/{n/10}/{#}.svg", 25, "_x/2/25.svg"},  // a folder from a field does not start with "."
        {"a/b/{n/1}.pdf", 7, "a/b/7.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::TNamePattern(c.Pattern).NameFor(c.Record, id), c.Name) << c.Pattern;

    // The last two patterns divide the number without anything that tells the records apart. With
    // "{n/2}-{n/3}", records 4 and 5 both give "2-1". "{n/1}" in the table above is accepted
    // because it differs for each record.
    const std::pair<std::string, std::string> refused[] = {
        {"/abs/{#}.png", "starts with \"/\""},
        {"{#}/", "ends in \"/\""},
        {"a//{#}.png", "empty folder name"},
        {"../{#}.png", "names the folder \"..\""},
        {"a/./{#}.png", "names the folder \".\""},
        {"{n/0}/{#}.png", "{n/K} divides the record number by K"},
        {"{n/}/{#}.png", "{n/K} divides"},
        {"{n/1k}/{#}.png", "{n/K} divides"},
        {"{n/1000}.png", "would give records one name"},
        {"{n/2}-{n/3}.png", "would give records one name"},
    };
    for (const auto& [pattern, says] : refused) {
        // The constructor itself must refuse, before any record is named. Another exception type
        // is not caught here and fails the test as well.
        try {
            cli::TNamePattern p(pattern);
            ADD_FAILURE() << pattern << " was taken";
        } catch (const cli::EUsage& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << pattern << ": " << e.what();
        }
    }
}

class BarcdBatchTest : public ::testing::Test {
protected:
    // The folder carries the running test's name, so tests do not share files. The database is
    // built inside it, and a test that lists the whole folder has to expect sample.db there.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("barcd-batch-") + info->name());
        Db = MakeSampleDatabase(Dir);
    }
    std::string Dir;
    std::string Db;
};

// Checks the whole path from stored code to printed bars: the test reads the same table itself,
// works out the text each symbol should hold, and has two independent decoders read the images.
TEST_F(BarcdBatchTest, EveryProductOfTheSampleDatabaseDecodesToItsPaddedValue) {
    const std::string out = Dir + "/labels";
    auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                      " --table products --field code --type-field barcode_type --dpi 300"
                      " --out-dir " + ShellQuote(out) + " --name '{id}-{code}.png'");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("240 records: 240 written, 0 failed"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("not started"), std::string::npos) << r.Err;

    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(Db);
    q.SetSQL("SELECT id, code, barcode_type FROM products ORDER BY id");
    q.Open();
    std::vector<std::string> paths, expected;
    // Paths and expected texts are added in step, so index i means the same record in both lists
    // and in the decoders' results. The path is built from the raw code, which works because it
    // holds nothing that the tool would replace in a name.
    for (; !q.GetEof(); q.Next()) {
        const std::string id = q.FieldByName("id").GetAsString();
        const std::string code = q.FieldByName("code").GetAsString();
        paths.push_back(out + "/" + id + "-" + code + ".png");
        expected.push_back(AsDrawn(code, q.FieldByName("barcode_type").GetAsString()));
    }
    ASSERT_EQ(paths.size(), 240u);
    // FilesIn lists dot files too, so a temporary left behind would raise the count above 240.
    EXPECT_EQ(FilesIn(out).size(), 240u) << "one file per record, nothing else";

    // The two decoders run side by side, one on its own thread and one on this one. The lambda
    // holds paths by reference, so the list must not change until get() has returned.
    auto zbarRun = std::async(std::launch::async, [&] {
        return DecodeAllWithZbar(paths, "-Sdisable -Sean13.enable -Sean8.enable");
    });
    const TBatchDecode zxing = DecodeAllWithZxing(paths, "-format EAN-13,EAN-8,UPC-A");
    const TBatchDecode zbar = zbarRun.get();
    // The errors are checked before the loop because a batch that could not be read may have no
    // entries to index.
    ASSERT_EQ(zbar.Error, "");
    ASSERT_EQ(zxing.Error, "");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // ASSERT rather than EXPECT: the next line reads element 0, which does not exist when no
        // symbol was found.
        ASSERT_EQ(zbar.Files[i].size(), 1u) << paths[i];
        EXPECT_EQ(zbar.Files[i][0].Text, expected[i]) << paths[i];
        ASSERT_EQ(zxing.Files[i].size(), 1u) << paths[i];
        const TDecoded& z = zxing.Files[i][0];
        // ZXing gives an EAN-13 with a leading 0 as the UPC-A it is.
        EXPECT_EQ(z.Symbology == "UPC-A" ? "0" + z.Text : z.Text, expected[i]) << paths[i];
    }
}

// The names of all records are compared before output starts. "{kind}" gives "EAN-13" for records
// 1 and 2, so the run ends without even creating the folder.
TEST_F(BarcdBatchTest, NamesThatCollideAreRefusedBeforeAnythingIsWritten) {
    const std::string out = Dir + "/labels";
    auto r = RunBarcd("batch --db " + ShellQuote(Db) + " --table products --field code"
                      " --type EAN13 --out-dir " + ShellQuote(out) + " --name '{kind}.png'");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "barcd: --name \"{kind}.png\": records 1 and 2 would both write " + out +
                         "/EAN-13.png; nothing was written (put {#} or a field that differs "
                         "into the name)\n");
    EXPECT_FALSE(fs::exists(out));

    // Names that differ only in what is made safe collide as well.
    const std::string csv = WriteFile(Dir, "slash.csv", "code\na/b\na\\b\n");
    r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field code --type Code39 --out-dir " +
                 ShellQuote(out) + " --name '{code}.png'");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("records 1 and 2 would both write " + out + "/a_b.png"), std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(out));
}

// A field value may shape a file name but never its folder. "../../etc/x" becomes "______etc_x",
// as its dots and slashes each turn into "_", and an empty value becomes a single "_". A lone
// inner dot, as in "v1.2", and UTF-8 letters are kept.
TEST_F(BarcdBatchTest, HostileFieldValuesGiveSafeNamesInsideTheFolder) {
    const std::string csv = WriteFile(Dir, "hostile.csv",
                                      "id,name\n"
                                      "1,../../etc/x\n"
                                      "2,\"new\nline\"\n"
                                      "3,..\n"
                                      "4,.hidden\n"
                                      "5,\n"
                                      "6,back\\slash\n"
                                      "7,dots...end\n"
                                      "8,v1.2\n"
                                      "9,Cr\xC3\xA8me\n"
                                      "10,tab\there\n");
    const std::string out = Dir + "/out/labels";
    auto r = RunBarcd("batch --csv " + ShellQuote(csv) + " --field id --type Code39 --width 300"
                      " --out-dir " + ShellQuote(out) + " --name '{name}.png' -q");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesIn(out)) names.push_back(name);
    // In byte order, as the map lists them: capitals come before "_", and "_" before small
    // letters.
    const std::vector<std::string> expected = {
        "Cr\xC3\xA8me.png", "_.png",          "__.png",       "______etc_x.png", "_hidden.png",
        "back_slash.png",   "dots___end.png", "new_line.png", "tab_here.png",    "v1.2.png"};
    EXPECT_EQ(names, expected);
    // Nothing beside the output folder: no path from the data led out of it.
    std::vector<std::string> around;
    // Anything whose path starts with the output folder is left out. Its parent "out" does not
    // start with that longer path, so it stays in the list, and a file that escaped upwards would
    // show beside it.
    for (const auto& e : fs::recursive_directory_iterator(Dir))
        if (e.path().string().rfind(out, 0) != 0) around.push_back(e.path().string());
    std::sort(around.begin(), around.end());
    EXPECT_EQ(around, (std::vector<std::string>{Dir + "/hostile.csv", Dir + "/out", Dir + "/sample.db"}));
}

// These mistakes can be found without drawing a record. Each must end with exit code 2, a message
// of exactly one line and no output folder, so a mistyped command leaves nothing to tidy up.
TEST_F(BarcdBatchTest, PatternsAndOptionsThatCannotWorkAreUsageErrors) {
    const std::string out = Dir + "/labels";
    const std::string base = "batch --db " + ShellQuote(Db) + " --table products --field code ";
    struct TCase {
        std::string Args;
        std::string Says;
    };
    const TCase cases[] = {
        {"--type EAN13 --out-dir " + out + " --name '{id'", "--name: \"{id\" has a \"{\" without its \"}\""},
        {"--type EAN13 --out-dir " + out + " --name '../{id}.png'", "names the folder \"..\""},
        {"--type EAN13 --out-dir " + out + " --name '{}.png'", "has empty braces"},
        {"--type EAN13 --out-dir " + out + " --name '{nope}.png'",
         "--name: " + Db + ", table products has no field \"nope\"; its fields are id, code, kind"},
        {"--type EAN13 --out-dir " + out + " --name '{id}.gif'", "must end in .png, .svg or .pdf"},
        {"--type EAN13 --name '{id}.png'", "--out-dir: name the folder"},
        {"--out-dir " + out, "--type: give the symbology"},
        {"--type EAN13 --type-field barcode_type --out-dir " + out, "give --type or --type-field, not both"},
        {"--type-field nope --out-dir " + out,
         "--type-field: " + Db + ", table products has no field \"nope\""},
        {"--type EAN13 --jobs 65 --out-dir " + out, "--jobs: 65 is out of range (1 to 64)"},
        {"--type EAN13 --out-dir " + out + " --name '{id}.png' --transparent", "--transparent: PNG"},
    };
    for (const auto& c : cases) {
        // The shared start holds the database, table and field, so each case adds only the output
        // options and the mistake under test.
        auto r = RunBarcd(base + c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << "\n" << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_FALSE(fs::exists(out)) << c.Args;
    }
}

// A bad record costs only its own file, and the run still ends with exit code 1 so that scripts
// notice. The limits on failures decide how soon the run gives up, and the records it never
// reached are counted apart.
TEST_F(BarcdBatchTest, ARecordThatCannotBeDrawnIsReportedAndTheBatchGoesOn) {
    // Record 2 holds a character Code 128 has no set for, record 4 one 8-bit text cannot hold.
    const std::string csv = WriteFile(Dir, "codes.csv",
                                      "id,code\n1,ABC\n2,A\xC3\x87" "B\n3,DEF\n4,A\xC5\x81" "B\n5,GHI\n");
    const std::string out = Dir + "/labels";
    // One thread makes the order fixed. With more, the number of records already under way when a
    // limit is reached could vary, and the exact counts below would not hold.
    const std::string args = "batch --csv " + ShellQuote(csv) +
                             " --field code --type Code128 --out-dir " + ShellQuote(out) +
                             " --name '{#}.png' --jobs 1";
    auto r = RunBarcd(args);
    EXPECT_EQ(r.ExitCode, 1);
    // The position counts characters from 1, not bytes: in "A\xC3\x87" the two-byte letter is
    // character 2.
    EXPECT_NE(r.Err.find("barcd: record 2: field \"code\": character 2 \"\xC3\x87\" (U+00C7) is "
                         "not in the character set of Code 128\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("barcd: record 4: field \"code\": character 2 \"\xC5\x81\" (U+0141) is "
                         "not in the character set of Code 128\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("5 records: 3 written, 2 failed"), std::string::npos) << r.Err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesIn(out)) names.push_back(name);
    // "{#}" is the record's place in the input, so failures leave gaps instead of shifting the
    // later names.
    EXPECT_EQ(names, (std::vector<std::string>{"1.png", "3.png", "5.png"}));

    // The folder is emptied before each run, or files of the previous run would be counted as this
    // one's.
    fs::remove_all(out);
    r = RunBarcd(args + " --stop-on-error");
    EXPECT_EQ(r.ExitCode, 1);
    // Record 1 is written, record 2 fails, and 3, 4 and 5 are never started.
    EXPECT_NE(r.Err.find("5 records: 1 written, 1 failed, 3 not started"), std::string::npos) << r.Err;
    EXPECT_EQ(FilesIn(out).size(), 1u);

    // Two failures at most: the run stops at the second.
    fs::remove_all(out);
    r = RunBarcd(args + " --max-failures 2");
    EXPECT_EQ(r.ExitCode, 1);
    // Records 1 and 3 are written, 2 and 4 fail, and the second failure keeps record 5 from
    // starting.
    EXPECT_NE(r.Err.find("5 records: 2 written, 2 failed, 1 not started (--max-failures 2)"),
              std::string::npos) << r.Err;
    EXPECT_EQ(FilesIn(out).size(), 2u);
    // Zero is refused as a usage error; it does not mean "no limit".
    EXPECT_EQ(RunBarcd(args + " --max-failures 0").ExitCode, 2);

    // A text drawn other than it says writes no file either, unless --lenient draws it.
    fs::remove_all(out);
    const std::string ean = WriteFile(Dir, "ean.csv", "code\n4006381333931\n4006381333932\n");
    const std::string eans = "batch --csv " + ShellQuote(ean) + " --field code --type EAN13 " +
                             "--out-dir " + ShellQuote(out) + " -q";
    // The default and --strict must act alike. The folder is not emptied between the two runs: the
    // second writes the first record's file again, so the count stays at one. The whole of stderr
    // is compared, which also shows that -q drops the summary but keeps the errors.
    for (const std::string mode : {"", " --strict"}) {
        r = RunBarcd(eans + mode);
        EXPECT_EQ(r.ExitCode, 1) << mode;
        EXPECT_EQ(r.Err, "barcd: record 2: 4006381333932: EAN-13 check digit is 1, the text "
                         "gives 2\n") << mode;
        EXPECT_EQ(FilesIn(out).size(), 1u) << mode;
    }
    r = RunBarcd(eans + " --lenient");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "barcd: record 2: 4006381333932: warning: EAN-13 check digit is 1, the text "
                     "gives 2\n");
    EXPECT_EQ(FilesIn(out).size(), 2u);
}

// Output must depend on the record alone, not on which thread drew it or when. The single-thread
// run supplies the reference, and the run with 8 threads is compared with it byte by byte in each
// format.
TEST_F(BarcdBatchTest, AnyNumberOfThreadsWritesTheSameFiles) {
    for (const std::string ext : {"png", "svg", "pdf"}) {
        std::map<std::string, std::string> first;
        for (const int jobs : {1, 8}) {
            const std::string out = Dir + "/j" + std::to_string(jobs) + ext;
            auto r = RunBarcd("batch --db " + ShellQuote(Db) +
                              " --table products --field code --type-field barcode_type"
                              " --caption-field name --bar-color '#003399' --out-dir " +
                              ShellQuote(out) + " --name '{id}." + ext + "' -q --jobs " +
                              std::to_string(jobs));
            ASSERT_EQ(r.ExitCode, 0) << r.Err;
            auto files = FilesIn(out);
            ASSERT_EQ(files.size(), 240u);
            // The maps are compared inside EXPECT_TRUE, so a mismatch prints the short message and
            // not the bytes of 480 files.
            if (jobs == 1) first = std::move(files);
            else EXPECT_TRUE(files == first) << ext << ": the files differ with 8 threads";
        }
    }
}

// A folder per ten records, made as the records come, on any number of threads; --resume
// looks into the folders too.
TEST_F(BarcdBatchTest, FoldersOfThePatternAreMadeAsNeeded) {
    const std::string out = Dir + "/labels";
    const std::string args = "batch --db " + ShellQuote(Db) + " --table products --field code "
                             "--type-field barcode_type --out-dir " + ShellQuote(out) +
                             " --name '{n/10}/{id}.png' -q --jobs ";
    std::map<std::string, std::string> first;
    for (const std::string jobs : {"1", "8"}) {
        // Without this the second run would find the folders already made, and making them from
        // several threads would go untested.
        fs::remove_all(out);
        auto r = RunBarcd(args + jobs);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file()) files[fs::relative(e.path(), out).string()] = ReadBytes(e.path());
        ASSERT_EQ(files.size(), 240u);
        // Records 1 to 9 fall in folder 0, 10 to 19 in folder 1, and 240 alone in folder 24.
        EXPECT_TRUE(files.count("0/1.png") && files.count("0/9.png") && files.count("1/10.png") &&
                    files.count("24/240.png"));
        // Folders 0 to 24 make 25 entries at the top level, so nothing else may lie beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 25);
        if (first.empty()) first = std::move(files);
        else EXPECT_TRUE(files == first) << "the files differ with 8 threads";
    }
    // Sets the scene of an interrupted run: record 35 belongs in folder 35/10 = 3, which now holds
    // a temporary and lacks the finished file. The unnamed stream closes at the end of the
    // statement, so the file is on disk before the tool starts.
    std::ofstream(out + "/3/.barcd-Ab12Cd") << "half a file";
    fs::remove(out + "/3/35.png");
    auto r = RunBarcd(args + "2 --resume");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(fs::exists(out + "/3/.barcd-Ab12Cd"));
    EXPECT_TRUE(IsWholePng(ReadBytes(out + "/3/35.png")));
}

// A batch killed with SIGKILL part-way leaves only whole files under their names; --resume
// removes what it left unfinished and completes the set as a clean run writes it.
TEST_F(BarcdBatchTest, KilledPartWayThenResumedGivesTheFilesOfACleanRun) {
    // Stretches 240 products into 2000 records so that the run lasts long enough to be killed. n
    // counts from 0 to 8, giving 9 x 240 = 2160 rows, which the limit cuts to 2000. Each rec
    // occurs once: product 1 gives 1, 241, 481 and so on.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
        "SELECT p.id + 240 * n.i AS rec, p.code FROM products p, n "
        "WHERE p.id + 240 * n.i <= 2000 ORDER BY rec";
    const std::string out = Dir + "/labels";
    // Started directly instead of through RunBarcd, because the test needs the process id of the
    // tool itself; a signal sent to a shell would not stop the tool.
    std::vector<std::string> args = {BARCD_EXE, "batch",   "--db",      Db,     "--sql",
                                     sql,       "--field", "code",      "--type", "EAN13",
                                     "--dpi",   "600",     "--out-dir", out,    "--name",
                                     "{rec}.png", "-q",    "--jobs",    "2"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // process is spawned. The null pointer added after them ends the list, as the call requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, BARCD_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Counts finished files, whose names do not start with a dot. The error code form is used
    // because the folder may not exist yet on the first polls; the loop then sees no entries
    // instead of an exception.
    auto finals = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            n += e.path().filename().string().front() != '.';
        return n;
    };
    int status = 0;
    bool exited = false;
    // Polls about once a millisecond until 150 files are finished. The limit on rounds keeps a
    // stalled tool from hanging the test, and the count check further down then fails.
    for (int i = 0; i < 60000 && finals() < 150; ++i) {
        // WNOHANG returns at once while the process runs. If it has ended, this call collects it,
        // and its id must not be used again.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to stop the test before the kill: the id of a collected process may by then belong to
    // another one.
    ASSERT_FALSE(exited) << "the batch ended before it could be killed";
    ::kill(pid, SIGKILL);
    // Waiting here ensures the process is gone before the folder is listed, so no file changes
    // during the checks.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Rules out that the batch finished by itself between the last poll and the signal.
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto left = FilesIn(out);
    int whole = 0;
    for (const auto& [name, bytes] : left) {
        if (name.front() == '.') {
            EXPECT_EQ(name.rfind(".barcd-", 0), 0u) << name;  // an unfinished temporary
            continue;
        }
        EXPECT_TRUE(IsWholePng(bytes)) << name << " is not whole";
        ++whole;
    }
    // The files finished must lie between the count waited for and the full set; at 2000 there
    // would be nothing left to resume.
    ASSERT_GE(whole, 150);
    ASSERT_LT(whole, 2000) << "killed part-way";

    auto r = RunBarcd("batch --db " + ShellQuote(Db) + " --sql " + ShellQuote(sql) +
                      " --field code --type EAN13 --dpi 600 --out-dir " + ShellQuote(out) +
                      " --name '{rec}.png' --resume");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The two counts must add up to 2000: with 160 whole files, 1840 are written and 160 are
    // reported as there already. A finished file drawn again would upset both.
    EXPECT_NE(r.Err.find("2000 records: " + std::to_string(2000 - whole) + " written, 0 failed, " +
                         std::to_string(whole) + " there already"),
              std::string::npos) << r.Err;

    const std::string clean = Dir + "/clean";
    r = RunBarcd("batch --db " + ShellQuote(Db) + " --sql " + ShellQuote(sql) +
                 " --field code --type EAN13 --dpi 600 --out-dir " + ShellQuote(clean) +
                 " --name '{rec}.png' -q");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto resumed = FilesIn(out);
    // The listing includes dot files, so exactly 2000 entries means that the temporaries of the
    // killed run are gone.
    EXPECT_EQ(resumed.size(), 2000u) << "no temporary left";
    EXPECT_TRUE(resumed == FilesIn(clean)) << "the resumed set differs from a clean run's";
}

TEST_F(BarcdBatchTest, ResumeKeepsFinishedFilesAndRemovesOnlyTemporaries) {
    const std::string out = Dir + "/labels";
    fs::create_directories(out);
    std::ofstream(out + "/2.png") << "finished earlier";
    std::ofstream(out + "/.barcd-Ab12Cd") << "half a file";
    std::ofstream(out + "/.keep") << "";
    auto r = RunBarcd("batch --db " + ShellQuote(Db) + " --sql 'SELECT code FROM products WHERE "
                      "id <= 3 ORDER BY id' --field code --type EAN13 --out-dir " +
                      ShellQuote(out) + " --resume");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("removed 1 unfinished file an earlier run left in " + out), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("3 records: 2 written, 0 failed, 1 there already"), std::string::npos) << r.Err;
    const auto files = FilesIn(out);
    // 1.png, 2.png, 3.png and .keep. No --name is given, so the files are named after the record
    // number.
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(files.at("2.png"), "finished earlier");
    EXPECT_TRUE(files.count(".keep"));
    EXPECT_FALSE(files.count(".barcd-Ab12Cd"));
    EXPECT_TRUE(IsWholePng(files.at("1.png")));
}

// With folders in the name, --resume looks into the folders under --out-dir too, but not
// through a link to a folder elsewhere; with nothing to remove it says nothing of it.
TEST_F(BarcdBatchTest, ResumeLooksIntoTheNamesFoldersButNotThroughLinks) {
    const std::string out = Dir + "/nested", elsewhere = Dir + "/elsewhere";
    fs::create_directories(out + "/0");
    fs::create_directories(elsewhere);
    std::ofstream(out + "/0/.barcd-Ab12Cd") << "half a file";
    // Has the same prefix as the tool's temporaries, so only its place behind the link protects it
    // from removal.
    std::ofstream(elsewhere + "/.barcd-Ef34Gh") << "another program's";
    fs::create_directory_symlink(elsewhere, out + "/link");
    // Records 1 to 3 all go into folder 0, the one that holds the leftover.
    const std::string run = "batch --db " + ShellQuote(Db) + " --sql 'SELECT code FROM products "
                            "WHERE id <= 3 ORDER BY id' --field code --type EAN13 --out-dir " +
                            ShellQuote(out) + " --name '{n/1000}/{#}.png' --resume";
    auto r = RunBarcd(run);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("removed 1 unfinished file an earlier run left in " + out), std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(out + "/0/.barcd-Ab12Cd"));
    EXPECT_TRUE(fs::exists(elsewhere + "/.barcd-Ef34Gh"));
    // The same command again finds all three files and no temporary, so it writes nothing and does
    // not mention a removal.
    r = RunBarcd(run);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find("removed"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("3 records: 0 written, 0 failed, 3 there already"), std::string::npos)
        << r.Err;
}

}  // namespace
