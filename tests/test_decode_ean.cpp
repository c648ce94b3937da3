// EAN-13, EAN-8 and UPC-A drawn by the real tool and read back by zbarimg and ZXingReader.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

using namespace barcd::test;

namespace {

// UPC-A is EAN-13 with a leading 0; decoders may give it as 12 digits under its own name.
std::string AsEan(const TDecoded& d) {
    return d.Symbology == "UPC-A" && d.Text.size() == 12 ? "0" + d.Text : d.Text;
}

struct TDecodeCase {
    const char* Name;
    const char* Type;
    const char* Text;
    const char* Symbol;     // the full number, as EAN-13 or EAN-8
    const char* Symbology;  // as the decoders name it
    bool UpcA;              // may also be named "UPC-A"
};
void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << c.Type << " " << c.Text; }

const TDecodeCase Cases[] = {
    {"EAN13", "EAN13", "400638133393", "4006381333931", "EAN-13", false},
    {"EAN8", "EAN8", "9638507", "96385074", "EAN-8", false},
    // UPC-A 03600029145, check digit 2, as "0" and its 11 digits, and as all 12 digits.
    {"UpcAFromElevenDigits", "EAN13", "003600029145", "0036000291452", "EAN-13", true},
    {"UpcAFromTwelveDigits", "EAN", "0036000291452", "0036000291452", "EAN-13", true},
};

class EanDecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

INSTANTIATE_TEST_SUITE_P(Symbols, EanDecodeTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(EanDecodeTest, BothDecodersReadTheFullNumber) {
    const TDecodeCase& c = GetParam();
    const std::string dir = TempDir(std::string("decode-ean-") + c.Name);
    for (int dpi : {300, 600}) {
        const std::string png = dir + "/" + std::to_string(dpi) + ".png";
        TCommandResult r = RunBarcd(std::string("render --type ") + c.Type + " --text " +
                                    c.Text + " --dpi " + std::to_string(dpi) + " -o " +
                                    ShellQuote(png));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;

        const auto zbar = DecodeWithZbar(png);
        const auto zxing = DecodeWithZxing(png);
        ASSERT_TRUE(zbar.has_value()) << "zbarimg found nothing in " << png;
        ASSERT_TRUE(zxing.has_value()) << "ZXingReader found nothing in " << png;
        for (const TDecoded* d : {&*zbar, &*zxing}) {
            if (!(c.UpcA && d->Symbology == "UPC-A")) {
                EXPECT_EQ(d->Symbology, c.Symbology) << png;
            }
            EXPECT_EQ(AsEan(*d), c.Symbol) << png;
        }
    }
}

// On its own canvas at 96 dpi the control sizes itself to the symbol: one-pixel modules that
// still read.
TEST(EanDecode, OwnCanvasAtScreenResolutionReads) {
    const std::string dir = TempDir("decode-ean-own");
    const std::string png = dir + "/own.png";
    ASSERT_EQ(RunBarcd("render --type EAN13 --text 400638133393 --own-canvas -o " +
                       ShellQuote(png))
                  .ExitCode,
              0);
    const auto zbar = DecodeWithZbar(png);
    ASSERT_TRUE(zbar.has_value());
    EXPECT_EQ(zbar->Text, "4006381333931");
    const auto zxing = DecodeWithZxing(png);
    ASSERT_TRUE(zxing.has_value());
    EXPECT_EQ(zxing->Text, "4006381333931");
}

}  // namespace
