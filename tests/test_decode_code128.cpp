// Code 128 and EAN-128 symbols drawn by the tool, read back by the public decoders.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

using namespace barcd::test;

namespace {

// Pushes each row through the command line tool into a PNG, then has two independent decoders read
// that same picture. Text serves as both the input and the expected reading, and Name becomes the
// file name, so a repeated Name would overwrite the earlier picture.
struct TCase {
    const char* Name;  // file name
    const char* Type;
    std::string Text;
    const char* Options;
    const char* Identifier;  // ZXingReader's symbology identifier: ]C1 marks GS1 data
};

std::string Render(const std::string& dir, const TCase& c) {
    const std::string path = dir + "/" + c.Name + ".png";
    // Text is quoted because rows hold spaces and control characters; Options stays unquoted so
    // that the shell splits it into separate arguments.
    TCommandResult r = RunBarcd(std::string("render --type ") + c.Type + " --text " +
                                ShellQuote(c.Text) + " " + c.Options + " -o " + ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return path;
}

// zbar may or may not spell out the leading FNC1 (as "]C1" or a GS); the data must follow.
std::string WithoutFnc1(std::string text) {
    // The two checks run in turn, so "]C1" followed by a GS loses both; a GS further in stays.
    if (text.rfind("]C1", 0) == 0) text.erase(0, 3);
    if (!text.empty() && text.front() == '\x1D') text.erase(0, 1);
    return text;
}

TEST(Code128DecodeTest, BothDecodersReadWhatWeDraw) {
    const TCase cases[] = {
        {"digits", "Code128", "1234567890", "--dpi 300", "]C0"},
        {"odd-run", "Code128", "12345", "--dpi 300", "]C0"},
        {"mixed-case", "Code128", "Hello World", "--dpi 300", "]C0"},
        {"punctuation", "Code128", "A-B.C/D+E%", "--dpi 300", "]C0"},
        {"control", "Code128", "AB\tCD", "--dpi 300", "]C0"},
        {"shifts", "Code128", "a\x01" "b~x", "--dpi 300", "]C0"},
        {"gs1-as-code128", "Code128", "0112345678901231", "--dpi 300", "]C0"},
        {"small-module", "Code128", "Hello World", "--dpi 300 --magnification 0.2", "]C0"},
        {"own-canvas", "Code128", "AB1234CD", "--own-canvas", "]C0"},
        {"gtin", "EAN128", "0112345678901231", "--dpi 300", "]C1"},
        {"gtin-date-batch", "EAN128", "01123456789012311712312510ABC123", "--dpi 300", "]C1"},
        {"gtin-own-canvas", "EAN128", "0112345678901231", "--own-canvas", "]C1"},
    };
    const std::string dir = TempDir("decode_code128");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Render(dir, c);
        // Plain Code 128 rows are compared unstripped, so an unexpected leading FNC1 that zbar
        // spells out fails them.
        const bool gs1 = std::string(c.Identifier) == "]C1";

        auto zbar = DecodeWithZbar(path);
        // Stops the whole test, later rows included, since the lines below dereference the result.
        ASSERT_TRUE(zbar.has_value());
        EXPECT_EQ(zbar->Symbology, "CODE-128");
        EXPECT_EQ(gs1 ? WithoutFnc1(zbar->Text) : zbar->Text, c.Text);

        auto zxing = DecodeWithZxing(path);
        ASSERT_TRUE(zxing.has_value());
        EXPECT_EQ(zxing->Symbology, "Code128");
        EXPECT_EQ(zxing->Text, c.Text);
        // Rows "gs1-as-code128" and "gtin" carry the same digits; only the identifier tells them
        // apart here.
        EXPECT_EQ(zxing->Identifier, c.Identifier);
    }
}

}  // namespace
