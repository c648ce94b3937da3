// Outputs of texts that hold markup, quotes and control characters: every SVG stays
// well-formed XML (xmllint), every PDF opens and rasterises (pdfinfo, pdftoppm), every PNG
// passes pngcheck, whether the text comes from the command line, a CSV file or a form file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Markup, an entity, quotes, the end of a CDATA section, control characters, DEL and a
// Latin-1 letter: twelve characters, which EAN-13 draws as its human-readable digits.
const std::string HostileDigits = "<&>\"']]\x01\x1f\x7f\xc3\xa9;";
// Markup and control characters Code 128 encodes.
const std::string HostileAscii = "<a href=\"x\">&amp;\x01\x02\x1b[31m'</a>";

// What the checking tool says about a file; empty when it is fine.
std::string Problem(const std::string& command) {
    const TCommandResult r = RunCommand(command);
    return r.ExitCode == 0 ? std::string() : command + ": " + r.Out + r.Err;
}

std::string SvgProblem(const std::string& path) {
    return Problem("xmllint --noout " + ShellQuote(path));
}

std::string PngProblem(const std::string& path) {
    return Problem("pngcheck -q " + ShellQuote(path));
}

std::string PdfProblem(const std::string& path) {
    if (std::string p = Problem("pdfinfo " + ShellQuote(path) + " >/dev/null"); !p.empty())
        return p;
    const std::string page = path + "-page";
    if (std::string p =
            Problem("pdftoppm -r 50 -png -singlefile " + ShellQuote(path) + " " + ShellQuote(page));
        !p.empty())
        return p;
    return PngProblem(page + ".png");
}

// Renders to all three formats with the options given and checks each file.
void RenderAndCheck(const std::string& dir, const std::string& name, const std::string& options) {
    for (const char* ext : {"svg", "pdf", "png"}) {
        const std::string path = dir + "/" + name + "." + ext;
        // Drawn as given (--lenient): what the file holds of such a text is the point.
        const TCommandResult r =
            RunBarcd("render --lenient " + options + " -o " + ShellQuote(path));
        ASSERT_EQ(r.ExitCode, 0) << name << "." << ext << ": " << r.Err;
        const std::string problem = std::string(ext) == "svg"   ? SvgProblem(path)
                                    : std::string(ext) == "pdf" ? PdfProblem(path)
                                                                : PngProblem(path);
        EXPECT_EQ(problem, "") << name << "." << ext;
    }
}

TEST(HostileOutputTest, TextsWithMarkupAndControlCharactersGiveValidFiles) {
    const std::string dir = TempDir("hostile-outputs");
    struct TCase {
        std::string Name;
        std::string Options;
    };
    const std::vector<TCase> cases = {
        {"ean13", "--type EAN13 --text " + ShellQuote(HostileDigits) + " --dpi 300"},
        {"ean13-own-canvas", "--type EAN13 --text " + ShellQuote(HostileDigits) + " --own-canvas"},
        {"ean8", "--type EAN8 --text " + ShellQuote(HostileDigits.substr(0, 7)) + " --dpi 150"},
        {"code128", "--type Code128 --text " + ShellQuote(HostileAscii)},
        {"code39", "--type Code39 --text " + ShellQuote(HostileAscii) + " --width 900"},
        {"postnet", "--type PostNet --text " + ShellQuote(HostileAscii)},
    };
    for (const auto& c : cases) RenderAndCheck(dir, c.Name, c.Options);
}

TEST(HostileOutputTest, HostileTextFromACsvFileGivesValidFiles) {
    const std::string dir = TempDir("hostile-outputs-csv");
    // Quoted, with doubled quotes and a line break inside; the caption beyond ASCII too.
    const std::string csv = WriteFile(dir, "texts.csv",
                                      "code,name\n\"<&>\"\"'\n]\x01\x1f\x7f;\",\"<b>\x01&\xc3\xa9 \xe2\x82\xac\"\n");
    RenderAndCheck(dir, "from-csv",
                   "--csv " + ShellQuote(csv) +
                       " --field code --caption-field name --type EAN13 --dpi 200");
}

TEST(HostileOutputTest, AFormWithHostileTextsPaintsAValidPng) {
    const std::string dir = TempDir("hostile-outputs-form");
    // JSON escapes for what a form file may carry: markup, quotes, control characters.
    const std::string form = WriteFile(dir, "form.json", R"({
  "barcd": "form", "version": 1,
  "object": {"class": "TForm", "name": "F", "properties": {"Width": 420, "Height": 260},
    "children": [
      {"class": "TPrintBarcode", "name": "A",
       "properties": {"Left": 10, "Top": 10, "BarCodeType": "EAN13",
                      "Text": "<&>\"']]\u0001\u001f\u007f\u00e9;"}},
      {"class": "TPrintBarcode", "name": "B",
       "properties": {"Left": 10, "Top": 140, "Width": 300, "BarCodeType": "Code128",
                      "Text": "<b>&amp;\u0002\u001b</b>"}}]}})");
    const std::string png = dir + "/form.png";
    const std::string saved = dir + "/saved.json";
    const TCommandResult r = RunBarcd("form " + ShellQuote(form) + " -o " + ShellQuote(png) +
                                      " --save " + ShellQuote(saved));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(PngProblem(png), "");
    // The form written back holds the same texts and reads again.
    const TCommandResult again =
        RunBarcd("form " + ShellQuote(saved) + " --save " + ShellQuote(dir + "/again.json"));
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    std::ifstream a(saved), b(dir + "/again.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}

}  // namespace
