// barcd among the shell's tools: its manual page, its bash completion, and a progress bar
// only where a person watches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

using namespace barcd::test;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BarcdShellTest, TheManualPageHoldsEveryCommandsHelp) {
    const std::string page = ReadText(BARCD_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << BARCD_MAN_PAGE;
    EXPECT_EQ(page.rfind(".TH BARCD 1 \"\" \"barcd 0.2.0\" \"User Commands\"\n", 0), 0u);
    for (const std::string command : {"render", "explain", "form", "batch", "check", "types"}) {
        EXPECT_NE(page.find(".SS \"barcd " + command + "\"\n"), std::string::npos) << command;
        EXPECT_NE(page.find("Usage: barcd " + command + " [OPTIONS]"), std::string::npos) << command;
    }
    EXPECT_NE(page.find("--stop-on-error"), std::string::npos);
    EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
    // A continued example line keeps its backslash, escaped for roff.
    EXPECT_NE(page.find("--type EAN13 \\e\n"), std::string::npos);
}

// What the completion offers after the words typed so far (the last one being completed).
std::vector<std::string> Complete(const std::string& words) {
    const std::string script = std::string(BARCD_SOURCE_DIR) + "/tools/barcd-completion.bash";
    const std::string line = "source " + ShellQuote(script) + "; COMP_WORDS=(" +
                             ShellQuote(BARCD_EXE) + " " + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                             "_barcd; printf '%s\\n' \"${COMPREPLY[@]}\"";
    TCommandResult r = RunCommand("bash -c " + ShellQuote(line));
    std::vector<std::string> out;
    std::istringstream lines(r.Out);
    for (std::string l; std::getline(lines, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

TEST(BarcdShellTest, BashCompletesCommandsOptionsAndTypes) {
    EXPECT_EQ(Complete("b"), (std::vector<std::string>{"batch"}));
    EXPECT_EQ(Complete("c"), (std::vector<std::string>{"check"}));
    EXPECT_EQ(Complete("batch --re"), (std::vector<std::string>{"--resume"}));
    EXPECT_EQ(Complete("batch --st"), (std::vector<std::string>{"--stop-on-error", "--strict"}));
    EXPECT_EQ(Complete("render --no-c"), (std::vector<std::string>{"--no-clear-zone"}));
    // Type names in any case, and the other names barcd takes for them.
    EXPECT_EQ(Complete("render --type UP"), (std::vector<std::string>{"UPCA", "UPC", "UPC-A"}));
    EXPECT_EQ(Complete("batch --type ean1"), (std::vector<std::string>{"EAN13", "EAN128"}));
    EXPECT_EQ(Complete("render -t gs1"), (std::vector<std::string>{"GS1-128", "GS1128"}));
    EXPECT_EQ(Complete("render --type itf"), (std::vector<std::string>{"ITF14", "ITF25", "ITF"}));
    EXPECT_EQ(Complete("render --format p"), (std::vector<std::string>{"png", "pdf"}));
}

TEST(BarcdShellTest, AProgressBarOnlyOnATerminal) {
    const std::string dir = TempDir("shell-progress");
    const std::string db = MakeSampleDatabase(dir);
    const std::string batch = ShellQuote(BARCD_EXE) + " batch --db " + ShellQuote(db) +
                              " --table products --field code --type EAN13 --dpi 600 --jobs 1"
                              " --out-dir " + ShellQuote(dir + "/out");
    // script(1) gives the batch a terminal.
    TCommandResult r = RunCommand("script -qec " + ShellQuote(batch) + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_NE(r.Out.find("] 1/240 records"), std::string::npos) << r.Out.substr(0, 400);
    EXPECT_NE(r.Out.find("[##############################] 240/240 records"), std::string::npos);
    EXPECT_NE(r.Out.find(" left\x1B[K"), std::string::npos);
    EXPECT_NE(r.Out.find("240 records: 240 written, 0 failed in "), std::string::npos);

    r = RunCommand("script -qec " + ShellQuote(batch + " --quiet") + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");

    // Not a terminal: one line, the summary.
    r = RunCommand(batch);
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("240 records: 240 written, 0 failed in ", 0), 0u) << r.Err;
}

}  // namespace
