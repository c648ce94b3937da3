// Random texts of every type a public decoder reads, drawn as `barcd render` draws them, each
// at a random resolution, and read back by zbarimg and ZXingReader: every read must be the
// text drawn, check digits and padding included. The seed is printed; BARCD_ROUNDTRIP_SEED
// replays a run and BARCD_ROUNDTRIP_COUNT sets the number of texts per type.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/Drawing.h"
#include "render/Output.h"
#include "cli/SymbolOptions.h"
#include "tests/support/RandomTexts.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

constexpr std::uint64_t DefaultSeed = 20240917;
constexpr int DefaultCount = 1000;
constexpr int MaxDetails = 10;  // failures told in full per decoder; the rest are counted

std::uint64_t Seed() {
    const char* s = std::getenv("BARCD_ROUNDTRIP_SEED");
    return s && *s ? std::strtoull(s, nullptr, 0) : DefaultSeed;
}

int Count() {
    const char* s = std::getenv("BARCD_ROUNDTRIP_COUNT");
    const int n = s && *s ? std::atoi(s) : 0;
    return n > 0 ? n : DefaultCount;
}

std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Options of the `barcd render` call beyond type, text and resolution.
using TSizeOptions =
    std::function<std::vector<std::string>(const TRoundTripText&, TRandomTexts&)>;

// Width-fitted types: an area wide enough for wide elements and generous quiet zones at any
// resolution, up to half as wide again, so that the fitting picks many element pairs.
TSizeOptions FittedWidth(double inchesPerCharacter, double quietInches) {
    return [=](const TRoundTripText& t, TRandomTexts& random) {
        const double width = inchesPerCharacter * static_cast<double>(t.Expected.size()) *
                                 (1 + random.Between(0, 50) / 100.0) +
                             quietInches;
        return std::vector<std::string>{"--width-in", Number(width), "--height-in", "0.5"};
    };
}

// Code 128 and EAN-128: a module of 0.30 to 0.50 mm, 2 pixels or more at 150 dpi.
std::vector<std::string> Code128Module(const TRoundTripText&, TRandomTexts& random) {
    return {"--magnification", Number(random.Between(30, 50) / 100.0)};
}

// EAN and UPC: the module from the resolution, at 0.8 to 1.6 times the nominal size.
std::vector<std::string> EanModule(const TRoundTripText&, TRandomTexts& random) {
    return {"--magnification", Number(random.Between(80, 160) / 100.0)};
}

std::string Same(const std::string& s) { return s; }

// zbar may or may not spell out the leading FNC1 (as "]C1" or a GS); the data must follow.
std::string WithoutFnc1(std::string text) {
    if (text.rfind("]C1", 0) == 0) text.erase(0, 3);
    if (!text.empty() && text.front() == '\x1D') text.erase(0, 1);
    return text;
}

struct TSymbology {
    const char* Name;
    const char* Type;  // as --type takes it
    TRoundTripText (TRandomTexts::*Generate)();
    TSizeOptions Size;
    // Each decoder looks only for the symbology drawn, so that a partial read can never pass
    // for another symbology and no time goes into the others.
    const char* ZbarOptions;
    const char* ZbarType;
    bool ZbarGs1;  // zbar's GS1 modifier: set for EAN-128 only
    const char* ZxingOptions;
    const char* ZxingFormat;
    const char* ZxingIdentifier;  // where it tells FNC1 from none; else nullptr
    // What a decoder reads for an expected text, and how zbar's text is taken.
    std::string (*AsRead)(const std::string&) = Same;
    std::string (*FromZbar)(std::string) = [](std::string s) { return s; };
};
void PrintTo(const TSymbology& s, std::ostream* os) { *os << s.Name; }

const TSymbology Symbologies[] = {
    // Neither decoder reads Code 39 as full ASCII unless told to, so "+A" or "%U" read back
    // as the two characters drawn.
    {"Code39", "Code39", &TRandomTexts::Code39, FittedWidth(0.25, 0.5),
     "-Sdisable -Scode39.enable", "CODE-39", false, "-format Code39", "Code39", nullptr},
    // zbar and ZXing refuse Interleaved 2 of 5 of fewer than six digits by default; the
    // texts have six or more.
    {"Interleaved2Of5", "Interleaved2Of5", &TRandomTexts::Interleaved2Of5, FittedWidth(0.12, 0.6),
     "-Sdisable -Si25.enable -Si25.min-length=6", "I2/5", false, "-format ITF", "ITF", nullptr},
    {"ITF14", "ITF14", &TRandomTexts::Itf14, FittedWidth(0.12, 0.6),
     "-Sdisable -Si25.enable -Si25.min-length=6", "I2/5", false, "-format ITF", "ITF", nullptr},
    {"Code128", "Code128", &TRandomTexts::Code128, Code128Module,
     "-Sdisable -Scode128.enable", "CODE-128", false, "-format Code128", "Code128", "]C0"},
    {"EAN128", "EAN128", &TRandomTexts::Ean128, Code128Module,
     "-Sdisable -Scode128.enable", "CODE-128", true, "-format Code128", "Code128", "]C1", Same,
     WithoutFnc1},
    {"EAN13", "EAN13", &TRandomTexts::Ean13, EanModule, "-Sdisable -Sean13.enable",
     "EAN-13", false, "-format EAN-13", "EAN-13", nullptr},
    {"EAN8", "EAN8", &TRandomTexts::Ean8, EanModule, "-Sdisable -Sean8.enable", "EAN-8",
     false, "-format EAN-8", "EAN-8", nullptr},
    // Asked for UPC-A, both decoders name an EAN-13 symbol with a leading 0 so and give its
    // 12 digits.
    {"UPCA", "EAN", &TRandomTexts::UpcA, EanModule,
     "-Sdisable -Sean13.enable -Supca.enable", "UPC-A", false, "-format UPC-A", "UPC-A", nullptr,
     [](const std::string& s) { return s.substr(1); }},
};

struct TSample {
    TRoundTripText Text;
    int Dpi = 0;
    std::string Path;
    int DigitBarsBottom = -1;  // with human-readable digits: the first row below the bars
};

// Draws one symbol as `barcd render` does: the same options, the control they configure,
// the drawing on a canvas at the resolution and the PNG writer. Empty, or what went wrong.
std::string DrawAsRender(const TSymbology& s, TSample& sample,
                         const std::vector<std::string>& sizeOptions) {
    // "--text -" reads standard input: a text of "-" is given after the options are read.
    const bool dash = sample.Text.Text == "-";
    std::vector<std::string> args = {"render", "--type", s.Type, "--dpi", std::to_string(sample.Dpi)};
    if (!dash) args.push_back("--text=" + sample.Text.Text);
    args.insert(args.end(), sizeOptions.begin(), sizeOptions.end());
    CLI::App app;
    cli::TSymbolOptions options;
    options.AddTo(app);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
        options.Resolve();
        if (dash) options.Text = sample.Text.Text;
        auto bc = cli::MakeBarcode(options);
        TDrawing d = DrawOnCanvas(*bc, sample.Dpi);
        if (!d.Report.Drawn()) return "nothing drawn: " + d.Report.ProblemText;
        if (d.Crop.IsEmpty()) return "nothing drawn";
        if (!d.Report.Warnings.empty()) return "warning: " + d.Report.Warnings.front().Text;
        bool hasDigits = false;
        for (const auto& op : d.ControlOps) {
            if (op.Kind == TRecordedOp::TKind::Text) hasDigits = true;
            if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == clBlack &&
                (sample.DigitBarsBottom < 0 || op.Rect.Bottom < sample.DigitBarsBottom))
                sample.DigitBarsBottom = op.Rect.Bottom;
        }
        if (hasDigits) sample.DigitBarsBottom -= d.Crop.Top;
        else sample.DigitBarsBottom = -1;
        WriteDrawing(d, sample.Path, TOutputFormat::Png);
    } catch (const EDeviceError& e) {
        return e.what();
    } catch (const CLI::Error& e) {
        return std::string("bad options: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("bad options: ") + e.what();
    }
    return {};
}

std::string Describe(const TSymbology& s, std::uint64_t seed, std::size_t index,
                     const TSample& sample) {
    std::ostringstream out;
    out << s.Name << " #" << index << " (seed " << seed << "): text \""
        << Printable(sample.Text.Text) << "\" at " << sample.Dpi << " dpi, expected \""
        << Printable(s.AsRead(sample.Text.Expected)) << "\", image " << sample.Path;
    return out.str();
}

std::string Found(const std::vector<TDecoded>& symbols) {
    if (symbols.empty()) return "nothing";
    std::string out;
    for (const auto& d : symbols) {
        if (!out.empty()) out += ", ";
        out += d.Symbology + " \"" + Printable(d.Text) + "\"";
        if (!d.Identifier.empty()) out += " " + d.Identifier;
        if (!d.Modifiers.empty()) out += " [" + d.Modifiers + "]";
        if (d.TopRow >= 0)
            out += " on rows " + std::to_string(d.TopRow) + "-" + std::to_string(d.BottomRow);
    }
    return out;
}

// ZXingReader 1.4 now and then reports a second symbol found on a row or two through the
// human-readable digits, below the bars (seed 2, UPCA #3248: an "EAN-13 5822048118111" on
// rows 179 to 180 of a symbol whose digit bars end at row 168). It is a reading of the
// digits' glyphs, not of the bars, and is left out; everything read on the bars counts.
std::vector<TDecoded> ReadOnTheBars(const std::vector<TDecoded>& reads, int digitBarsBottom,
                                    int& leftOut) {
    std::vector<TDecoded> kept;
    for (const auto& d : reads) {
        if (digitBarsBottom >= 0 && d.TopRow >= digitBarsBottom) ++leftOut;
        else kept.push_back(d);
    }
    return kept;
}

class RoundTripTest : public TDefaultDisplayTest,
                      public ::testing::WithParamInterface<TSymbology> {};

INSTANTIATE_TEST_SUITE_P(Decoders, RoundTripTest, ::testing::ValuesIn(Symbologies),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(RoundTripTest, EveryRandomTextReadsBackAsDrawn) {
    const TSymbology& s = GetParam();
    const std::uint64_t seed = Seed();
    const int count = Count();
    std::cout << s.Name << ": seed " << seed << ", " << count
              << " texts (replay with BARCD_ROUNDTRIP_SEED=" << seed << ")" << std::endl;

    const std::string dir = TempDir(std::string("roundtrip-") + s.Name);
    TRandomTexts random(seed, static_cast<std::uint64_t>(&s - Symbologies));
    std::vector<TSample> samples;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        TSample sample;
        sample.Text = (random.*s.Generate)();
        sample.Dpi = random.Between(150, 600);
        sample.Path = dir + "/" + std::to_string(i) + ".png";
        const std::string error = DrawAsRender(s, sample, s.Size(sample.Text, random));
        ASSERT_EQ(error, "") << Describe(s, seed, samples.size(), sample);
        paths.push_back(sample.Path);
        samples.push_back(std::move(sample));
    }

    auto zbarRun = std::async(std::launch::async, [&] {
        return DecodeAllWithZbar(paths, s.ZbarOptions);
    });
    const TBatchDecode zxing = DecodeAllWithZxing(paths, s.ZxingOptions);
    const TBatchDecode zbar = zbarRun.get();
    ASSERT_EQ(zbar.Error, "");
    ASSERT_EQ(zxing.Error, "");
    ASSERT_EQ(zbar.Files.size(), samples.size());
    ASSERT_EQ(zxing.Files.size(), samples.size());

    int zbarRead = 0, zxingRead = 0, zbarFailed = 0, zxingFailed = 0, zxingDigitReads = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::string expected = s.AsRead(samples[i].Text.Expected);
        const auto& byZbar = zbar.Files[i];
        if (byZbar.size() == 1 && byZbar[0].Symbology == s.ZbarType &&
            s.FromZbar(byZbar[0].Text) == expected &&
            (byZbar[0].Modifiers.find("GS1") != std::string::npos) == s.ZbarGs1) {
            ++zbarRead;
        } else if (++zbarFailed <= MaxDetails) {
            ADD_FAILURE() << Describe(s, seed, i, samples[i]) << ": zbarimg read "
                          << Found(byZbar);
        }
        const auto byZxing =
            ReadOnTheBars(zxing.Files[i], samples[i].DigitBarsBottom, zxingDigitReads);
        if (byZxing.size() == 1 && byZxing[0].Symbology == s.ZxingFormat &&
            byZxing[0].Text == expected &&
            (!s.ZxingIdentifier || byZxing[0].Identifier == s.ZxingIdentifier)) {
            ++zxingRead;
        } else if (++zxingFailed <= MaxDetails) {
            ADD_FAILURE() << Describe(s, seed, i, samples[i]) << ": ZXingReader read "
                          << Found(zxing.Files[i]);
        }
    }
    std::cout << s.Name << ": " << samples.size() << " drawn, " << zbarRead
              << " read by zbarimg, " << zxingRead << " read by ZXingReader";
    if (zxingDigitReads)
        std::cout << "; ZXingReader's reads of the digits left out: " << zxingDigitReads;
    std::cout << std::endl;
    EXPECT_EQ(zbarFailed, 0) << "symbols zbarimg did not read as drawn (seed " << seed << ")";
    EXPECT_EQ(zxingFailed, 0) << "symbols ZXingReader did not read as drawn (seed " << seed
                              << ")";
    // The images stay for a look when something failed.
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
