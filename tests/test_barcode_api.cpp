// barcd::Render and RenderTo (<barcd/Barcode.h>): the one call a program makes for one symbol
// draws, sizes and judges it as barcd render does, the same bytes from any thread.
#include <barcd/Barcode.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

TBytes BytesOf(const RenderResult& r) { return TBytes(r.Data(), r.Data() + r.Size()); }

SymbolSpec Spec(const char* type, const char* text) {
    SymbolSpec s;
    s.Type = type;
    s.Text = text;
    return s;
}

std::vector<std::string> WarningsOf(const RenderResult& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.WarningCount(); ++i) out.push_back(r.Warning(i).Text);
    return out;
}

// The spec of each case and the barcd render options that ask for the same symbol.
struct TSameAsBarcd {
    SymbolSpec Spec;
    std::string Options;
    OutputFormat Format;
    const char* Extension;
};

std::vector<TSameAsBarcd> SameAsBarcdCases() {
    std::vector<TSameAsBarcd> cases;
    cases.push_back({Spec("EAN13", "400638133393"), "--type EAN13 --text 400638133393",
                     OutputFormat::Png, "png"});
    // No size at 96 dpi: the 2-pixel module barcd draws where the type's rounds to one.
    cases.push_back({Spec("UPCA", "03600029145"), "--type UPCA --text 03600029145",
                     OutputFormat::Png, "png"});
    cases.push_back({Spec("Code128", "Hello 123"), "--type Code128 --text 'Hello 123'",
                     OutputFormat::Png, "png"});
    SymbolSpec code128 = Spec("Code128", "ABC-123");
    code128.Dpi = 300;
    code128.ModuleMm = 0.33;
    code128.HumanReadable = true;
    code128.Caption = "Lot 7 · Größe";
    cases.push_back({code128,
                     "--type Code128 --text ABC-123 --dpi 300 --module 0.33 --hrt "
                     "--caption 'Lot 7 · Größe'",
                     OutputFormat::Png, "png"});
    SymbolSpec itf = Spec("ITF14", "1540014128875");
    itf.BarColor = 0x112233;
    itf.Color = 0xFFEEDD;
    cases.push_back({itf, "--type ITF14 --text 1540014128875 --bar-color '#112233' "
                          "--color '#ffeedd'",
                     OutputFormat::Svg, "svg"});
    SymbolSpec gs1;
    gs1.Gs1 = "[01]09501101530003[17]250101";
    gs1.Transparent = true;
    cases.push_back({gs1, "--gs1 '[01]09501101530003[17]250101' --transparent",
                     OutputFormat::Pdf, "pdf"});
    SymbolSpec sized = Spec("Code39", "CODE39");
    sized.Width = 300;
    sized.Height = 60;
    sized.QuietZones = false;
    cases.push_back({sized, "--type code-39 --text CODE39 --width 300 --height 60 --no-clear-zone",
                     OutputFormat::Png, "png"});
    return cases;
}

TEST(BarcodeApi, RendersTheBytesBarcdRenderWrites) {
    const std::string dir = TempDir("barcode_api_same");
    int n = 0;
    for (const TSameAsBarcd& c : SameAsBarcdCases()) {
        SCOPED_TRACE(c.Options);
        const std::string tool = dir + "/tool" + std::to_string(n) + "." + c.Extension;
        const std::string lib = dir + "/lib" + std::to_string(n++) + "." + c.Extension;
        const TCommandResult r = RunBarcd("render " + c.Options + " -o " + tool);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const RenderResult written = Render(c.Spec, lib.c_str());
        ASSERT_TRUE(written) << written.Problem();
        EXPECT_EQ(written.Size(), 0u);  // Render writes the file and keeps no bytes
        const RenderResult bytes = RenderTo(c.Spec, c.Format);
        ASSERT_TRUE(bytes) << bytes.Problem();
        EXPECT_EQ(ReadBytes(lib), ReadBytes(tool));
        EXPECT_EQ(BytesOf(bytes), ReadBytes(tool));
        EXPECT_STREQ(bytes.Verdict(), "drawable");
        EXPECT_GT(bytes.Width(), 0);
        EXPECT_GT(bytes.Height(), 0);
    }
}

TEST(BarcodeApi, DefaultsAreBarcdsOneBitPngSizedForTheModule) {
    const std::string dir = TempDir("barcode_api_defaults");
    const std::string path = dir + "/ean.png";
    const RenderResult r = Render(Spec("ean-13", "400638133393"), path.c_str());
    ASSERT_TRUE(r) << r.Problem();
    EXPECT_EQ(r.Dpi(), 96);
    EXPECT_STREQ(r.EncodedText(), "4006381333931");
    EXPECT_STREQ(r.Note(), "module 2 pixels (0.529 mm) at 96 dpi");
    const TBytes png = ReadBytes(path);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 1) << "bit depth";
    EXPECT_EQ(png[25], 0) << "colour type: gray";
    EXPECT_LT(png.size(), 1500u);
    const auto read = DecodeWithZbar(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text, "4006381333931");
    // A vector file is drawn at 1200 dpi unless Dpi says otherwise.
    const RenderResult svg = RenderTo(Spec("EAN13", "400638133393"), OutputFormat::Svg);
    ASSERT_TRUE(svg) << svg.Problem();
    EXPECT_EQ(svg.Dpi(), 1200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(svg.Data()), 5), "<?xml");
}

// The verdict is barcd's: the same words, and nothing written.
TEST(BarcodeApi, ATextTheSymbolWouldNotCarryIsRefusedAsBarcdRefusesIt) {
    const std::string dir = TempDir("barcode_api_refused");
    struct TCase {
        SymbolSpec Spec;
        std::string Options;
        const char* Verdict;
    };
    SymbolSpec cut = Spec("Code128", "AB");
    cut.TextSize = 3;  // "AB" and its NUL
    const std::vector<TCase> cases = {
        {Spec("EAN13", "4006381333932"), "--type EAN13 --text 4006381333932", "check-digit"},
        {Spec("EAN13", "4006381"), "--type EAN13 --text 4006381", "other-symbol"},
        {Spec("Code39", "abc"), "--type Code39 --text abc", "characters"},
        {Spec("UPCA", "12345"), "--type UPCA --text 12345", "length"},
        {Spec("Code128", ""), "--type Code128 --text ''", "empty"},
        {cut, "", "cut"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Verdict);
        const std::string path = dir + "/" + c.Verdict + ".png";
        const RenderResult r = Render(c.Spec, path.c_str());
        EXPECT_EQ(r.Status(), RenderStatus::Refused);
        EXPECT_STREQ(r.Verdict(), c.Verdict);
        EXPECT_FALSE(std::ifstream(path).good()) << "written anyway";
        if (c.Options.empty()) continue;
        const TCommandResult tool = RunBarcd("render " + c.Options + " -o " + path);
        EXPECT_EQ(tool.ExitCode, 1);
        EXPECT_NE(tool.Err.find(r.Problem()), std::string::npos)
            << tool.Err << " against " << r.Problem();
    }
    // Lenient: written, its reason a warning about the text.
    SymbolSpec lenient = Spec("EAN13", "4006381333932");
    lenient.Lenient = true;
    const RenderResult r = RenderTo(lenient, OutputFormat::Png);
    ASSERT_TRUE(r) << r.Problem();
    ASSERT_EQ(r.WarningCount(), 1u);
    EXPECT_EQ(r.Warning(0).Kind, WarningKind::Text);
    EXPECT_STREQ(r.Warning(0).Text, "EAN-13 check digit is 1, the text gives 2");
}

TEST(BarcodeApi, WarningsSayWhatTheyAreAboutAndStrictRefusesThemButTheModule) {
    SymbolSpec spec = Spec("EAN128", "(01)09501101530003");
    spec.Dpi = 96;
    spec.ModuleMm = 0.25;  // a pixel at 96 dpi, below GS1's 0.495 mm
    spec.Caption = "\u4e2d";  // no face barcd draws with has it
    RenderResult r = RenderTo(spec, OutputFormat::Png);
    ASSERT_TRUE(r) << r.Problem();
    std::vector<WarningKind> kinds;
    for (std::size_t i = 0; i < r.WarningCount(); ++i) kinds.push_back(r.Warning(i).Kind);
    EXPECT_EQ(kinds, (std::vector<WarningKind>{WarningKind::Caption, WarningKind::Text,
                                               WarningKind::Module}))
        << ::testing::PrintToString(WarningsOf(r));
    spec.Strict = true;
    r = RenderTo(spec, OutputFormat::Png);
    EXPECT_EQ(r.Status(), RenderStatus::Refused);
    EXPECT_EQ(std::string(r.Problem()).rfind("Strict: the caption's character", 0), 0u)
        << r.Problem();
    // A module below the standard's alone is a warning however strict.
    SymbolSpec small = Spec("EAN128", "0109501101530003");
    small.Dpi = 96;
    small.ModuleMm = 0.25;
    small.Strict = true;
    r = RenderTo(small, OutputFormat::Png);
    ASSERT_TRUE(r) << r.Problem();
    ASSERT_EQ(r.WarningCount(), 1u);
    EXPECT_EQ(r.Warning(0).Kind, WarningKind::Module);
}

TEST(BarcodeApi, ASpecThatCannotBeDrawnSaysWhy) {
    struct TCase {
        SymbolSpec Spec;
        const char* Problem;
    };
    SymbolSpec dpi = Spec("EAN13", "400638133393");
    dpi.Dpi = 4;
    SymbolSpec both = Spec("Code128", "A");
    both.ModuleMm = 0.3;
    both.Width = 200;
    SymbolSpec transparent = Spec("Code128", "A");
    transparent.Transparent = true;
    SymbolSpec gs1 = Spec("Code128", "");
    gs1.Gs1 = "[01]09501101530003";
    SymbolSpec badGs1;
    badGs1.Gs1 = "[01]0950110153000";
    SymbolSpec colour = Spec("Code128", "A");
    colour.BarColor = 0x1000000;
    const std::vector<TCase> cases = {
        {Spec("QR", "A"), "unknown type \"QR\"; one of Code39"},
        {Spec("", "A"), "no type: give one of Code39"},
        {Spec("Code128", "\u20ac"), "character 1 of the text is not a Latin-1 character"},
        {dpi, "Dpi 4 is not within 5-4800"},
        {both, "give ModuleMm or Width, not both"},
        {transparent, "Transparent: PNG files are written opaque; write SVG or PDF"},
        {gs1, "Gs1 builds an EAN128 text, not one for type Code128"},
        {badGs1, "Gs1: "},
        {colour, "BarColor is not 0xRRGGBB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Problem);
        const RenderResult r = RenderTo(c.Spec, OutputFormat::Png);
        EXPECT_EQ(r.Status(), RenderStatus::Invalid);
        EXPECT_EQ(std::string(r.Problem()).rfind(c.Problem, 0), 0u) << r.Problem();
    }
    const RenderResult noFormat = Render(Spec("EAN13", "400638133393"), "label.gif");
    EXPECT_EQ(noFormat.Status(), RenderStatus::Invalid);
    EXPECT_STREQ(noFormat.Problem(), "cannot tell the format of label.gif: the name must end in "
                                     ".png, .svg or .pdf, or give Format");
}

TEST(BarcodeApi, AFileThatCannotBeWrittenFailsNamingIt) {
    const std::string path = TempDir("barcode_api_failed") + "/no/such/folder/ean.png";
    const RenderResult r = Render(Spec("EAN13", "400638133393"), path.c_str());
    EXPECT_EQ(r.Status(), RenderStatus::Failed);
    EXPECT_NE(std::string(r.Problem()).find(path), std::string::npos) << r.Problem();
    EXPECT_STREQ(r.Verdict(), "drawable");  // drawn, only not written
    // Too large for a PNG: said before any memory is taken.
    SymbolSpec huge = Spec("Code128", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    huge.Dpi = 4800;
    huge.ModuleMm = 25.4;
    const RenderResult big = RenderTo(huge, OutputFormat::Png);
    EXPECT_EQ(big.Status(), RenderStatus::Failed);
    EXPECT_EQ(big.Size(), 0u);
}

TEST(BarcodeApi, AFieldValueIsPaddedAsABoundControlPadsIt) {
    SymbolSpec spec = Spec("EAN13", "40063813339");
    EXPECT_EQ(RenderTo(spec, OutputFormat::Png).Status(), RenderStatus::Refused);
    spec.FieldValue = true;
    const RenderResult r = RenderTo(spec, OutputFormat::Png);
    ASSERT_TRUE(r) << r.Problem();
    EXPECT_STREQ(r.EncodedText(), "0400638133390");
}

TEST(BarcodeApi, EightThreadsGiveTheBytesOneThreadGives) {
    std::vector<std::pair<SymbolSpec, OutputFormat>> jobs;
    for (const TSameAsBarcd& c : SameAsBarcdCases()) {
        jobs.emplace_back(c.Spec, OutputFormat::Png);
        jobs.emplace_back(c.Spec, OutputFormat::Svg);
        jobs.emplace_back(c.Spec, OutputFormat::Pdf);
    }
    std::vector<TBytes> alone;
    for (const auto& [spec, format] : jobs) {
        SymbolSpec s = spec;
        s.Transparent = s.Transparent && format != OutputFormat::Png;
        alone.push_back(BytesOf(RenderTo(s, format)));
        ASSERT_FALSE(alone.back().empty());
    }
    // Each thread starts at another job, so different symbols meet; the first round writes
    // files, the others make bytes.
    const std::string dir = TempDir("barcode_api_threads");
    constexpr int Threads = 8, Rounds = 3;
    const char* extension[] = {"", "png", "svg", "pdf"};
    auto fileOf = [&](int t, std::size_t k) {
        return dir + "/" + std::to_string(t) + "-" + std::to_string(k) + "." +
               extension[static_cast<int>(jobs[k].second)];
    };
    std::vector<std::vector<TBytes>> got(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round)
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    const std::size_t k = (i + static_cast<std::size_t>(t)) % jobs.size();
                    SymbolSpec s = jobs[k].first;
                    s.Transparent = s.Transparent && jobs[k].second != OutputFormat::Png;
                    if (round == 0) Render(s, fileOf(t, k).c_str());
                    else got[t].push_back(BytesOf(RenderTo(s, jobs[k].second)));
                }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < Threads; ++t) {
        for (std::size_t k = 0; k < jobs.size(); ++k)
            ASSERT_EQ(ReadBytes(fileOf(t, k)), alone[k]) << "thread " << t << ", file " << k;
        for (std::size_t n = 0; n < got[t].size(); ++n) {
            const std::size_t k = (n % jobs.size() + static_cast<std::size_t>(t)) % jobs.size();
            ASSERT_EQ(got[t][n], alone[k]) << "thread " << t << ", job " << k;
        }
    }
}

}  // namespace
