// Every error barcd prints is one line a terminal shows as text, whatever value it echoes:
// control characters, escape sequences, C1 controls and bytes that are no UTF-8 shown
// escaped, values cut to 200 characters with "...", no line without end. One case or more
// for every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/MessageText.h"
#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Only the first byte needs escaping: these 5 characters become the 8 of \x1b[31m, so an expected
// length depends on whether it is counted before or after escaping.
const std::string Esc = "\x1b[31m";
const std::string C1 = "\xc2\x9b";  // U+009B, which some terminals take for an escape
const std::string Long(std::size_t n, char c = 'L') { return std::string(n, c); }

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so 2 bytes. A
        // stray continuation byte such as 0x9B, or 0xFF, fits no pattern and gets 0.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence that would run past the end is refused here, before the loop reads its
        // continuation bytes.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Each line of a command's output as a terminal must be able to show it.
void ExpectSafeLines(const std::string& output, const char* stream) {
    std::istringstream in(output);
    std::string line;
    // getline removes the newline, so a raw one in an echoed value is not seen as a control
    // character but as two lines; the cases that expect a written \n catch it. A tab or carriage
    // return stays in the line and fails below.
    while (std::getline(in, line)) {
        SCOPED_TRACE(std::string(stream) + ": " + line.substr(0, 120));
        EXPECT_TRUE(ValidUtf8(line));
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            EXPECT_FALSE(c < 0x20 || c == 0x7F) << "a control character at " << i;
            // U+0080 to U+009F are encoded as C2 80 to C2 9F, while C2 A0 and above are no
            // controls. After another lead byte, such as C3, the same second bytes are ordinary
            // text.
            if (c == 0xC2 && i + 1 < line.size()) {
                EXPECT_GE(static_cast<unsigned char>(line[i + 1]), 0xA0) << "a C1 control at " << i;
            }
        }
        // Both limits count bytes, not characters. The second looks at runs without a space, so a
        // long echoed value fails even in a line that is short enough as a whole.
        EXPECT_LE(line.size(), 1007u);
        std::istringstream words(line);
        for (std::string word; words >> word;) EXPECT_LE(word.size(), 211u) << word.substr(0, 40);
    }
}

class ErrorLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = TempDir("error-lines");
        // The code field is over two million bytes long, so a command that echoed it whole would
        // exceed both length limits.
        WriteFile(Dir, "values.csv", "code,name\n" + Esc + Long(2'000'000, '9') + C1 + ",x\n");
        // The controls in the name are written as JSON escapes, which keeps the file valid JSON;
        // they become a real newline and ESC only when it is parsed.
        WriteFile(Dir, "names.json",
                  R"({"barcd": "form", "version": 1, "object": {"class": "TForm", "children": [
                       {"class": "TPaintBox", "name": ")" + Long(300) + "\\n\\u001b[2J" + R"("}]}})");
        WriteFile(Dir, "report.json",
                  R"({"barcd": "report", "version": 1, "object": {"class": "TQuickRep"}})");
    }
    std::string Dir;
};

TEST_F(ErrorLineTest, EveryCommandSaysItsErrorsOnOneSafeLine) {
    const std::string d = ShellQuote(Dir);
    // The expected cuts show two ways of counting to 200. The EAN13 text is counted after
    // escaping: 8 characters for \x1B[31m and 192 nines. The --dpi value is counted before it: 2
    // for "12", 5 for Esc and 193 letters.
    const struct {
        std::string Args;
        int Exit;
        std::string Says;  // in the line, after "barcd: "
    } cases[] = {
        {"render --type EAN13 --text " + ShellQuote(Esc + Long(500, '9')) + " -o " + d + "/a.png", 1,
         "\\x1B[31m" + Long(192, '9') + "...: the text has 505 characters"},
        {"render --gs1 " + ShellQuote("(\n01)000") + " -o " + d + "/a.png", 2,
         "character 1: \"\\n01\" is not an application identifier"},
        {"render --gs1 " + ShellQuote("(01)0" + Esc + C1 + "00") + " -o " + d + "/a.png", 2,
         "(01) GTIN needs 14 digits"},
        {"render --gs1 " + ShellQuote("(10)" + Esc + Long(400)) + " -o " + d + "/a.png", 2,
         "(10) batch or lot number takes at most 20 characters"},
        {"render --type EAN13 --text 400638133393 --dpi " + ShellQuote("12" + Esc + Long(300)) +
             " -o " + d + "/a.png",
         2, "--dpi: \"12\\x1b[31m" + Long(193) + "...\" is not a whole number"},
        {"render --type EAN13 --text 400638133393 -o " + d + "/" + Long(3000, 'd') + "/x.png", 1,
         "cannot write " + Dir + "/ddd"},
        {"explain --type Code39 --text " + ShellQuote("\xff\xfe" + Long(300)), 2, "--text: "},
        {"form " + d + "/" + ShellQuote("missing" + Esc + Long(500) + ".json") + " -o " + d + "/f.png",
         1, Dir + "/missing\\x1b[31m"},
        {"form " + d + "/names.json -o " + d + "/f.png", 1, "is not a valid component name"},
        {"report " + d + "/report.json -o " + ShellQuote("x.txt" + Esc + Long(300)), 2,
         "report: -o takes a .pdf file"},
        {"batch --csv " + d + "/values.csv --field code --type EAN13 --out-dir " + d + "/out", 1,
         "record 1: "},
        {"check --csv " + d + "/values.csv --field code --type EAN13", 1, ""},
        {"types " + ShellQuote("--bogus" + Esc + Long(500)), 2, "--bogus\\x1b[31m"},
        {"sheets " + ShellQuote("zz" + Esc + Long(500)), 2, "zz\\x1b[31m"},
        {"package " + ShellQuote("/tmp/no\npackage" + Long(300) + ".so"), 1, "/tmp/no\\npackage"},
        {"printers --printer " + ShellQuote("bad" + Esc + Long(500)), 1, "bad\\x1b[31m"},
        {"design " + ShellQuote("no" + Esc + Long(300) + ".json"), 1, "no\\x1b[31m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.substr(0, 160));
        const TCommandResult r = RunBarcd(c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err.substr(0, 400);
        ExpectSafeLines(r.Err, "standard error");
        ExpectSafeLines(r.Out, "standard output");
        // One line saying the error (a batch or check adds its summary lines).
        std::istringstream lines(r.Err);
        std::vector<std::string> errors;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("barcd: ", 0) == 0) errors.push_back(line);
        // For check only the exit code and the form of the lines are tested, so its empty Says is
        // never compared.
        if (c.Args.rfind("check", 0) != 0) {
            // This must stop the test, since the next line reads errors[0]; cases after a failing
            // one do not run.
            ASSERT_EQ(errors.size(), 1u) << r.Err.substr(0, 400);
            EXPECT_NE(errors[0].find(c.Says), std::string::npos) << errors[0].substr(0, 400);
        }
    }
}

// The quoting every message uses: escaped, and cut after 200 characters (not bytes) with
// "...", never inside a character.
TEST(EchoedValueTest, ValuesAreEscapedAndCutAfter200Characters) {
    EXPECT_EQ(Echoed("plain"), "plain");
    EXPECT_EQ(Echoed("a\nb\x1b[2J\x7f"), "a\\nb\\x1b[2J\\x7f");
    // The literal is split because a hex escape takes all hex digits that follow, and c, a and f
    // are such digits. The C1 control is escaped as one code point, the invalid 0xFF as a byte,
    // and the valid accent stays.
    EXPECT_EQ(Echoed("\xc2\x9b" "caf\xc3\xa9 \xff"), "\\u009bcaf\xc3\xa9 \\xff");
    EXPECT_EQ(Echoed(Long(200)), Long(200));
    EXPECT_EQ(Echoed(Long(201)), Long(200) + "...");
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";
    std::string cut;
    for (int i = 0; i < 200; ++i) cut += "\xc3\xa9";
    // 300 accents are 600 bytes; the result keeps 200 of them, 400 bytes, and then the dots.
    EXPECT_EQ(Echoed(accents), cut + "...");
    // The quotes and dots come on top of the 200 characters, 205 in all.
    EXPECT_EQ(Quoted(Long(300)), "\"" + Long(200) + "...\"");
}

}  // namespace
