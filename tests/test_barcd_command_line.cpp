// barcd's command line as people type it: mistyped commands and options named with the
// nearest, barcd help, each command's help with its own examples and values named by what
// they are, colours as people write them, and the other names of the types.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

using namespace barcd::test;
using json = nlohmann::json;

namespace {

// Runs barcd through RunBarcd with whole command lines and holds its exit code, stdout and stderr
// against exact strings or fragments of them. Bad input is judged by stderr and exit code 2, help
// by its text, and colours and type names by the JSON of explain, so no picture has to be decoded.
// The array below drives the help test, while the expected error messages spell the same list out
// again in the same order, so a new command has to be entered in both.
const char* const Commands[] = {"render", "explain", "form",    "design", "report",   "batch",
                                "check",  "types",   "sheets", "package", "printers", "help"};

// The whole of stderr is compared, so an extra line or a changed word fails. A near word gets a
// suggestion, be it two swapped letters in 'reprot' or a capital in 'Batch'; a word near to
// nothing gets the list of commands or, for an option, a pointer to the command's own help.
TEST(BarcdCommandLineTest, MistypedWordsAreNamedWithTheNearest) {
    const struct {
        std::string Args;
        std::string Says;
    } cases[] = {
        {"rendr", "barcd: unknown command 'rendr'; did you mean 'render'?\n"},
        {"reprot x.json", "barcd: unknown command 'reprot'; did you mean 'report'?\n"},
        {"Batch --csv x.csv", "barcd: unknown command 'Batch'; did you mean 'batch'?\n"},
        {"frobnicate",
         "barcd: unknown command 'frobnicate' (the commands are render, explain, form, design, "
         "report, batch, check, types, sheets, package, printers, help)\n"},
        {"", "barcd: no command given; the commands are render, explain, form, design, report, "
             "batch, check, types, sheets, package, printers, help (see 'barcd help')\n"},
        {"render --dip 300 --type EAN13 --text 1 -o x.png",
         "barcd: unknown option --dip; did you mean --dpi?\n"},
        {"batch --csv x.csv --field code --type EAN13 --out-dri o",
         "barcd: unknown option --out-dri; did you mean --out-dir?\n"},
        {"check --csv x.csv --field code --type EAN13 --delim ';'",
         "barcd: unknown option --delim; did you mean --delimiter?\n"},
        {"render --type EAN13 --text 1 --zzzzzz -o x.png",
         "barcd: unknown option --zzzzzz (see 'barcd render --help')\n"},
        {"help rendr", "barcd: help: unknown command 'rendr'; did you mean 'render'?\n"},
    };
    for (const auto& c : cases) {
        const TCommandResult r = RunBarcd(c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Args;
        EXPECT_EQ(r.Err, c.Says) << c.Args;
    }
    // A value that looks like an option is still a value.
    const std::string dir = TempDir("command-line-values");
    const TCommandResult r = RunBarcd("render --type EAN13 --text 400638133393 --caption -x -o " +
                                      ShellQuote(dir + "/a.png"));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

TEST(BarcdCommandLineTest, HelpIsACommandAndEachEndsWithItsOwnExamples) {
    const TCommandResult top = RunBarcd("help");
    EXPECT_EQ(top.ExitCode, 0);
    EXPECT_EQ(top.Out, RunBarcd("--help").Out);
    // The array holds help too, so 'help help' has to match 'help --help'. The loop variable is a
    // std::string, not a const char*, so that + can join it to the literals.
    for (const std::string command : Commands) {
        const TCommandResult help = RunBarcd("help " + command);
        ASSERT_EQ(help.ExitCode, 0) << command << ": " << help.Err;
        EXPECT_EQ(help.Out, RunBarcd(command + " --help").Out) << command;
        // The last lines are examples of this command, none of another's alone.
        const std::size_t examples = help.Out.rfind("Example");
        // rfind gives the last 'Example' in the text and the search for the command starts there,
        // so a mention higher up does not count.
        ASSERT_NE(examples, std::string::npos) << command;
        EXPECT_NE(help.Out.find("  barcd " + command, examples), std::string::npos) << command;
        std::istringstream lines(help.Out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << command << ": " << line;
            EXPECT_EQ(line.find("{false}"), std::string::npos) << command << ": " << line;
            EXPECT_EQ(line.find("TEXT:"), std::string::npos) << command << ": " << line;
        }
    }
    // Values are named by what they are; an on/off option says its default once.
    const std::string render = RunBarcd("help render").Out;
    // The blanks are part of the check: with the one after DPI, a longer value name in its place
    // would not match.
    for (const char* shown : {"  --dpi DPI ", "  --width-in INCHES ", "  --record NUMBER ",
                              "  --magnification NUMBER ", "  -t, --type TYPE ",
                              "  --bar-color, --fg COLOUR ", "  --format png|svg|pdf ",
                              "  --clear-zone, --no-clear-zone\n"
                              "                            Quiet zones on both sides (default on)\n"})
        EXPECT_NE(render.find(shown), std::string::npos) << shown;
}

TEST(BarcdCommandLineTest, ColoursAsPeopleWriteThem) {
    // Gives "bars on background" from explain's drawing operations, where the first is the
    // background and the second is taken for the bars. When barcd fails it returns stderr instead,
    // so the EXPECT_EQ that fails shows barcd's own message.
    auto bars = [](const std::string& options) -> std::string {
        const TCommandResult r = RunBarcd("explain --type Code128 --text 1 " + options);
        if (r.ExitCode != 0) return r.Err;
        const json out = json::parse(r.Out);
        return out["ops"][1]["brush"].get<std::string>() + " on " +
               out["ops"][0]["brush"].get<std::string>();
    };
    // ShellQuote is needed for the # form, since a word that starts with # begins a comment in the
    // shell.
    for (const std::string form : {"ff0000", "FF0000", "#ff0000", "clRed", "clred"}) {
        EXPECT_EQ(bars("--bar-color " + ShellQuote(form)), "#ff0000 on #ffffff") << form;
        EXPECT_EQ(bars("--fg " + ShellQuote(form) + " --bg clNavy"), "#ff0000 on #000080") << form;
    }
    // --color sets the background here; the bars stay at their default black.
    EXPECT_EQ(bars("--color 00ff00"), "#000000 on #00ff00");
    const TCommandResult r = RunBarcd("explain --type Code128 --text 1 --fg red");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("expected a colour: #rrggbb, rrggbb or a name such as clRed"),
              std::string::npos)
        << r.Err;
}

TEST(BarcdCommandLineTest, TypesGoByTheirOtherNames) {
    const std::string types = RunBarcd("types").Out;
    for (const char* also : {"also: ITF", "I2of5, ITF25, Interleaved2of5", "GS1-128, GS1128",
                             "UPC, UPC-A", "EAN-13", "EAN-8"})
        EXPECT_NE(types.find(also), std::string::npos) << also;
    // Encoded includes the check digit where the type has one: for upc-a 03600029145 the weighted
    // sum is 3 * 14 + 16 = 58, so 2 is appended. The 14 digits given for itf are complete and stay
    // as they are.
    const struct {
        const char* Name;
        const char* Text;
        const char* Encoded;
    } cases[] = {
        {"itf", "15400141288763", "15400141288763"}, {"I2of5", "1234", "1234"},
        {"gs1-128", "0112345678901231", "0112345678901231"}, {"upc-a", "03600029145", "0036000291452"},
        {"ean-13", "400638133393", "4006381333931"}, {"EAN-8", "9638507", "96385074"},
    };
    for (const auto& c : cases) {
        const TCommandResult r =
            RunBarcd(std::string("explain --type ") + c.Name + " --text " + c.Text);
        ASSERT_EQ(r.ExitCode, 0) << c.Name << ": " << r.Err;
        EXPECT_EQ(json::parse(r.Out)["encoded"], c.Encoded) << c.Name;
    }
}

}  // namespace
