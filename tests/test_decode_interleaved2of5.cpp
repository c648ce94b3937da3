// Interleaved 2 of 5 and ITF-14 symbols rendered by the barcd tool, read back by zbarimg and
// ZXingReader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace barcd {
namespace {

using test::RunBarcd;
using test::ShellQuote;

struct TDecodeCase {
    std::string Type;
    std::string Text;
    std::string Decoded;  // the digits as drawn, leading "0" and check digit included
};

// Both decoders refuse Interleaved 2 of 5 shorter than six digits by default.
const std::vector<TDecodeCase> Cases = {
    {"Interleaved2Of5", "0123456789", "0123456789"},
    {"Interleaved2Of5", "12345", "012345"},
    {"Interleaved2Of5", "987654321", "0987654321"},
    {"Interleaved2Of5", "31415926535897", "31415926535897"},
    {"ITF14", "123456789012", "01234567890128"},
    {"ITF14", "1234567890128", "01234567890128"},
    {"ITF14", "400638133393", "04006381333931"},
};

// Sizes in screen pixels; with the default auto-sizing they scale to the output resolution.
const std::vector<std::string> Layouts = {
    "--width 400 --height 120 --dpi 300",
    "--width 200 --height 60 --dpi 96",
    "--width 300 --height 80 --dpi 96 --no-clear-zone",
    "--width 300 --height 80 --own-canvas",
};

std::string Render(const TDecodeCase& c, const std::string& layout, const std::string& path) {
    const auto r = RunBarcd("render --type " + c.Type + " --text " + ShellQuote(c.Text) + " " +
                            layout + " -o " + ShellQuote(path));
    return r.ExitCode == 0 ? "" : "barcd failed: " + r.Err;
}

TEST(DecodeInterleaved2Of5, BothDecodersReadTheDrawnDigits) {
    const std::string dir = test::TempDir("decode_interleaved2of5");
    int n = 0;
    for (const std::string& layout : Layouts) {
        for (const TDecodeCase& c : Cases) {
            SCOPED_TRACE(c.Type + " " + c.Text + " " + layout);
            const std::string png = dir + "/" + std::to_string(n++) + ".png";
            ASSERT_EQ(Render(c, layout, png), "");

            const auto zbar = test::DecodeWithZbar(png);
            ASSERT_TRUE(zbar.has_value()) << "zbarimg found nothing in " << png;
            EXPECT_EQ(zbar->Symbology, "I2/5");
            EXPECT_EQ(zbar->Text, c.Decoded);

            const auto zxing = test::DecodeWithZxing(png);
            ASSERT_TRUE(zxing.has_value()) << "ZXingReader found nothing in " << png;
            EXPECT_EQ(zxing->Symbology, "ITF");
            EXPECT_EQ(zxing->Text, c.Decoded);
        }
    }
}

// zbarimg with its shortest accepted Interleaved 2 of 5 lowered to two digits.
std::optional<std::string> DecodeShortWithZbar(const std::string& png) {
    const auto r = test::RunCommand("zbarimg --quiet -Si25.min=2 " + ShellQuote(png));
    if (r.ExitCode != 0) return std::nullopt;
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(DecodeInterleaved2Of5, ShortTextsDecodeOnceTheLengthLimitIsLowered) {
    const std::string dir = test::TempDir("decode_interleaved2of5_short");
    const std::vector<TDecodeCase> cases = {
        {"Interleaved2Of5", "5", "05"},
        {"Interleaved2Of5", "12", "12"},
        {"Interleaved2Of5", "123", "0123"},
    };
    int n = 0;
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string png = dir + "/" + std::to_string(n++) + ".png";
        ASSERT_EQ(Render(c, Layouts[0], png), "");
        EXPECT_EQ(DecodeShortWithZbar(png), "I2/5:" + c.Decoded);
    }
}

}  // namespace
}  // namespace barcd
