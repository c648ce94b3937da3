#include "tests/support/TestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"

namespace barcd::test {

void TDefaultDisplayTest::ResetDisplay() {
    Screen.SetPixelsPerInch(96);
    Printer().SetResolution(600);
}

TPrinterRecording::TPrinterRecording()
    : Device(Printer().GetPageWidth(), Printer().GetPageHeight(), Printer().GetResolutionX(),
             Printer().GetResolutionY()),
      Idle(Printer().GetCanvas().GetDevice()) {
    Printer().GetCanvas().SetDevice(&Device);
}

TPrinterRecording::~TPrinterRecording() { Printer().GetCanvas().SetDevice(Idle); }

TCanvas& TPrinterRecording::Canvas() { return Printer().GetCanvas(); }

std::vector<TRecordedOp> RectsOf(const std::vector<TRecordedOp>& ops) {
    std::vector<TRecordedOp> rects;
    for (const auto& op : ops)
        if (op.Kind == TRecordedOp::TKind::Rect) rects.push_back(op);
    return rects;
}

std::vector<std::pair<int, int>> SpansIn(const std::vector<TRecordedOp>& ops, TColor color) {
    std::vector<std::pair<int, int>> spans;
    for (const auto& op : ops)
        if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == color &&
            op.Rect.Right > op.Rect.Left)
            spans.emplace_back(op.Rect.Left, op.Rect.Right);
    return spans;
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string TempDir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(BARCD_TEST_TMP) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string ExampleFile(const std::string& name) {
    return (std::filesystem::path(BARCD_SOURCE_DIR) / "examples" / name).string();
}

std::string MakeSampleDatabase(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path tool =
        fs::path(BARCD_EXE).parent_path().parent_path() / "tools" / "barcd-make-sample-db";
    const std::string db = dir + "/sample.db";
    fs::remove(db);
    TCommandResult r = RunCommand(ShellQuote(tool.string()) + " " +
                                  ShellQuote(ExampleFile("sample.sql")) + " " + ShellQuote(db));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return db;
}

TCommandResult RunCommand(const std::string& commandLine) {
    static int counter = 0;
    std::string errPath = std::string(BARCD_TEST_TMP) + "/stderr-" +
                          std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::filesystem::create_directories(BARCD_TEST_TMP);
    TCommandResult result;
    std::string full = commandLine + " 2>" + ShellQuote(errPath);
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) result.Out.append(buf.data(), n);
    int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    std::stringstream ss;
    ss << err.rdbuf();
    result.Err = ss.str();
    std::filesystem::remove(errPath);
    return result;
}

TCommandResult RunBarcd(const std::string& arguments) {
    return RunCommand(ShellQuote(BARCD_EXE) + " " + arguments);
}

namespace {
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}
}  // namespace

std::optional<TDecoded> DecodeWithZbar(const std::string& imagePath) {
    // Without --raw zbarimg prints "SYMBOLOGY:text" per symbol found.
    TCommandResult r = RunCommand("zbarimg --quiet " + ShellQuote(imagePath));
    if (r.ExitCode != 0) return std::nullopt;
    std::string line = Trim(r.Out);
    if (line.find('\n') != std::string::npos) return std::nullopt;  // more than one symbol
    auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return TDecoded{line.substr(0, colon), line.substr(colon + 1), {}};
}

std::optional<TDecoded> DecodeWithZxing(const std::string& imagePath) {
    TCommandResult r = RunCommand("ZXingReader " + ShellQuote(imagePath));
    // ZXingReader 1.4 can abort on an assertion while trying downscaled copies of large
    // images; reading at full size only is then the fair test.
    if (r.ExitCode != 0 || r.Out.find("Text:") == std::string::npos)
        r = RunCommand("ZXingReader -noscale " + ShellQuote(imagePath));
    if (r.ExitCode != 0) return std::nullopt;
    TDecoded d;
    bool found = false;
    std::istringstream lines(r.Out);
    std::string line;
    auto valueOf = [](const std::string& l) {
        auto colon = l.find(':');
        std::string v = l.substr(colon + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
        return Trim(v);
    };
    while (std::getline(lines, line)) {
        if (line.rfind("Text:", 0) == 0) {
            d.Text = valueOf(line);
            if (d.Text.size() >= 2 && d.Text.front() == '"' && d.Text.back() == '"')
                d.Text = d.Text.substr(1, d.Text.size() - 2);
            found = true;
        } else if (line.rfind("Format:", 0) == 0) {
            d.Symbology = valueOf(line);
        } else if (line.rfind("Identifier:", 0) == 0) {
            d.Identifier = valueOf(line);
        }
    }
    if (!found) return std::nullopt;
    return d;
}

}  // namespace barcd::test
