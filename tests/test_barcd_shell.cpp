// barcd among the shell's tools: its manual page, its bash completion, and a progress bar
// only where a person watches.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/Version.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Runs the barcd executable, man, bash and cmake as shell commands and checks what they print, so
// a pass depends on those tools being installed. Barcd's own help output serves as the reference
// for the manual page: HelpWords extracts command and option names from it, and the page is
// searched for them. Completion is tested by calling the script's function in a fresh bash through
// Complete, and the progress bar by running the same batch with and without a terminal. ReadText
// gives an empty string for a file it cannot open, so callers check for emptiness.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The commands of barcd's own help, and the options of one.
std::vector<std::string> HelpWords(const std::string& args, const std::string& awk) {
    // The exit code is that of awk, the last in the pipe, so a failing barcd shows up only as an
    // empty list. Each non-empty output line becomes one entry.
    const TCommandResult r = RunCommand(ShellQuote(BARCD_EXE) + " " + args + " | awk " + ShellQuote(awk));
    std::vector<std::string> words;
    std::istringstream lines(r.Out);
    for (std::string w; std::getline(lines, w);)
        if (!w.empty()) words.push_back(w);
    return words;
}

TEST(BarcdShellTest, TheManualPageIsAManualOfEveryCommand) {
    const std::string page = ReadText(BARCD_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << BARCD_MAN_PAGE;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(page.rfind(".TH BARCD 1 \"" BARCD_RELEASE_DATE "\" \"barcd 0.2.0\" \"User Commands\"\n", 0), 0u);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS",
                                "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"})
        EXPECT_NE(page.find(std::string(".SH ") + section + "\n"), std::string::npos) << section;

    // As man shows it at 80 columns: no line longer, every command with each of its options.
    const TCommandResult shown = RunCommand("MANWIDTH=80 man -l " + ShellQuote(BARCD_MAN_PAGE));
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    EXPECT_EQ(shown.Err, "");
    std::istringstream lines(shown.Out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t columns = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
        // such as C3 A9 counts as one column.
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
    // Collects from the Commands: heading to the next blank line, taking the first word of lines
    // indented by exactly two spaces.
    const auto commands =
        HelpWords("--help", "/^Commands:/ {on = 1; next} on && NF == 0 {on = 0} on && /^  [a-z]/ {print $1}");
    // Without this floor an empty list would let the loop below pass having checked nothing.
    ASSERT_GE(commands.size(), 12u);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // The newlines on both sides make the heading match as a whole line, not as the start of a
        // longer command name.
        const std::size_t from = shown.Out.find("\n   barcd " + commands[i] + "\n");
        ASSERT_NE(from, std::string::npos) << commands[i];
        const std::size_t to = i + 1 < commands.size()
                                   ? shown.Out.find("\n   barcd " + commands[i + 1] + "\n")
                                   : shown.Out.find("\nEXIT STATUS\n");
        const std::string part = shown.Out.substr(from, to - from);
        // The leading spaces make the first split field empty, so w[2] is the first spelling: "
        // -o, --out" gives "-o".
        for (const auto& option :
             HelpWords("help " + commands[i], "/^  -/ {split($0, w, /[ ,]+/); print w[2]}"))
            EXPECT_NE(part.find("\n       " + option), std::string::npos) << commands[i] << " " << option;
    }

    // cmake --install puts it where man finds it, with the completion.
    const std::string build = fs::path(BARCD_MAN_PAGE).parent_path().parent_path().string();
    const std::string prefix = TempDir("shell-install");
    const TCommandResult installed = RunCommand("cmake --install " + ShellQuote(build) +
                                                " --prefix " + ShellQuote(prefix) + " >/dev/null");
    ASSERT_EQ(installed.ExitCode, 0) << installed.Err;
    EXPECT_EQ(ReadText(prefix + "/share/man/man1/barcd.1"), page);
    EXPECT_TRUE(fs::exists(prefix + "/share/bash-completion/completions/barcd"));
}

// What the completion offers after the words typed so far (the last one being completed).
std::vector<std::string> Complete(const std::string& words) {
    const std::string script = std::string(BARCD_SOURCE_DIR) + "/tools/barcd-completion.bash";
    // The words go in unquoted so that bash splits them; a caller passing a path must quote it.
    // The program is word 0, so "batch --re" makes three words and COMP_CWORD is 2.
    const std::string line = "source " + ShellQuote(script) + "; COMP_WORDS=(" +
                             ShellQuote(BARCD_EXE) + " " + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                             "_barcd; printf '%s\\n' \"${COMPREPLY[@]}\"";
    TCommandResult r = RunCommand("bash -c " + ShellQuote(line));
    std::vector<std::string> out;
    std::istringstream lines(r.Out);
    // With no matches printf still prints one blank line, which is dropped here.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

TEST(BarcdShellTest, BashCompletesCommandsOptionsTypesSheetsAndFiles) {
    EXPECT_EQ(Complete("b"), (std::vector<std::string>{"batch"}));
    EXPECT_EQ(Complete("c"), (std::vector<std::string>{"check"}));
    EXPECT_EQ(Complete("help r"), (std::vector<std::string>{"render", "report"}));
    EXPECT_EQ(Complete("batch --re"), (std::vector<std::string>{"--resume"}));
    EXPECT_EQ(Complete("batch --st"), (std::vector<std::string>{"--stop-on-error", "--strict"}));
    EXPECT_EQ(Complete("render --no-c"), (std::vector<std::string>{"--no-clear-zone"}));
    // The order is compared too, so reordering the script's word lists breaks these expectations.
    EXPECT_EQ(Complete("render --f"),
              (std::vector<std::string>{"--fg", "--field", "--format", "--force"}));
    // Type names in any case, and the other names barcd takes for them.
    EXPECT_EQ(Complete("render -t ea"),
              (std::vector<std::string>{"EAN", "EAN8", "EAN13", "EAN128", "EAN-8", "EAN-13"}));
    EXPECT_EQ(Complete("render --type UP"), (std::vector<std::string>{"UPCA", "UPC", "UPC-A"}));
    EXPECT_EQ(Complete("render -t gs1"), (std::vector<std::string>{"GS1-128", "GS1128"}));
    EXPECT_EQ(Complete("render --type itf"), (std::vector<std::string>{"ITF14", "ITF25", "ITF"}));
    EXPECT_EQ(Complete("render --format p"), (std::vector<std::string>{"png", "pdf"}));
    EXPECT_EQ(Complete("batch --sheet letter"),
              (std::vector<std::string>{"letter-3x10", "letter-2x5"}));
    EXPECT_EQ(Complete("batch --encoding w"), (std::vector<std::string>{"windows-1252"}));

    // Files by what each option takes, and the folders to find them in.
    const std::string dir = TempDir("shell-complete-files");
    // Each temporary stream closes at the end of its statement, so the files are on disk before
    // completion looks for them.
    for (const char* name : {"a.csv", "b.TXT", "c.png", "d.db", "e.pdf", "f.json"})
        std::ofstream(dir + "/" + name) << "x";
    fs::create_directories(dir + "/more");
    auto files = [&](const std::string& words) {
        std::vector<std::string> names;
        // The trailing slash asks for everything inside the folder. A folder must be offered
        // without a slash of its own, or filename() would be empty instead of "more".
        for (const auto& path : Complete(words + " " + ShellQuote(dir + "/")))
            names.push_back(fs::path(path).filename().string());
        // Unlike the fixed word lists, file names are compared regardless of the order offered.
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(files("check --csv"), (std::vector<std::string>{"a.csv", "b.TXT", "more"}));
    EXPECT_EQ(files("check --db"), (std::vector<std::string>{"d.db", "more"}));
    EXPECT_EQ(files("render -o"), (std::vector<std::string>{"c.png", "e.pdf", "more"}));
    EXPECT_EQ(files("report"), (std::vector<std::string>{"f.json", "more"}));
    // With the report's input already given, -o must switch the choice from json to output files.
    EXPECT_EQ(files("report f.json -o"), (std::vector<std::string>{"c.png", "e.pdf", "more"}));
}

TEST(BarcdShellTest, AProgressBarOnlyOnATerminal) {
    const std::string dir = TempDir("shell-progress");
    const std::string db = MakeSampleDatabase(dir);
    // All three runs below share this output folder, so a batch must also succeed where an earlier
    // one has already written.
    const std::string batch = ShellQuote(BARCD_EXE) + " batch --db " + ShellQuote(db) +
                              " --table products --field code --type EAN13 --dpi 600 --jobs 1"
                              " --out-dir " + ShellQuote(dir + "/out");
    // script(1) gives the batch a terminal.
    TCommandResult r = RunCommand("script -qec " + ShellQuote(batch) + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_NE(r.Out.find("] 1/240 records"), std::string::npos) << r.Out.substr(0, 400);
    EXPECT_NE(r.Out.find("[##############################] 240/240 records"), std::string::npos);
    // ESC[K erases to the end of the line, so a shorter redraw leaves no remains of a longer one.
    EXPECT_NE(r.Out.find(" left\x1B[K"), std::string::npos);
    EXPECT_NE(r.Out.find("240 records: 240 written, 0 failed in "), std::string::npos);

    // Even on a terminal, --quiet drops both the bar and the summary.
    r = RunCommand("script -qec " + ShellQuote(batch + " --quiet") + " /dev/null");
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");

    // Not a terminal: one line, the summary.
    r = RunCommand(batch);
    ASSERT_EQ(r.ExitCode, 0);
    // A bar redrawn with carriage returns would add no newline, so the count alone could miss it;
    // the next check requires the summary to be the very first text.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("240 records: 240 written, 0 failed in ", 0), 0u) << r.Err;
}

}  // namespace
