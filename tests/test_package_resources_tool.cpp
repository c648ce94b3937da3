// barcd-package-resources turns the UTF-8 description into the UTF-16LE text of the
// DESCRIPTION resource: every length of UTF-8 sequence, surrogate pairs past U+FFFF, and
// bytes that are not UTF-8 refused with their place.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace barcd::test;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The bytes of the first array (the DESCRIPTION resource) in the generated file.
std::vector<std::uint8_t> DescriptionBytes(const std::string& generated) {
    // Tied to the layout of the generated file: the array's name ends in Resource1 and its list
    // closes with the first "};" after it. If the name is not found, substr throws instead of
    // returning an empty list.
    const auto start = generated.find("Resource1[] = {");
    const auto end = generated.find("};", start);
    const std::string body = generated.substr(start, end - start);
    std::vector<std::uint8_t> bytes;
    // Takes two upper-case hexadecimal digits only; bytes written in lower case would be left out
    // of the result.
    const std::regex hex("0x([0-9A-F]{2})");
    for (std::sregex_iterator i(body.begin(), body.end(), hex), e; i != e; ++i)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi((*i)[1].str(), nullptr, 16)));
    return bytes;
}

// Splits each unit low byte first, whatever the host's byte order, so 20AC becomes AC 20. The NUL
// unit is added here and the cases list only their characters.
std::vector<std::uint8_t> Utf16Le(const std::vector<std::uint16_t>& units) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

TEST(PackageResourcesTool, TheDescriptionBecomesUtf16WithEveryLengthOfSequence) {
    const std::string dir = TempDir("package-resources-tool");
    struct TCase {
        const char* Name;
        std::string Utf8;
        std::vector<std::uint16_t> Units;
    };
    // U+1F600 less 10000 is F600 in hexadecimal: its upper ten bits, 3D, give D83D and its lower
    // ten, 200, give DE00. The "5" is a literal of its own because the escape before it would
    // otherwise take it as another digit.
    const TCase cases[] = {
        {"ASCII", "Ab 1", {0x41, 0x62, 0x20, 0x31}},
        {"two bytes", "caf\xC3\xA9", {0x63, 0x61, 0x66, 0xE9}},
        {"three bytes", "\xE2\x82\xAC" "5", {0x20AC, 0x35}},
        {"four bytes", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    };
    for (const TCase& c : cases) {
        const std::string text = dir + "/description.txt";
        // The newline is missing from the expected units, so the tool has to drop it. The
        // temporary stream closes at the end of this statement, before the tool reads the file.
        std::ofstream(text, std::ios::binary) << c.Utf8 << "\n";
        const std::string out = dir + "/out.inc";
        const TCommandResult r = RunCommand(ShellQuote(BARCD_PACKAGE_RESOURCES) + " -o " +
                                            ShellQuote(out) + " --description " + ShellQuote(text));
        // Fatal, because every case writes the same out.inc and a failed run could leave the
        // previous case's output to be read.
        ASSERT_EQ(r.ExitCode, 0) << c.Name << ": " << r.Err;
        EXPECT_EQ(DescriptionBytes(Slurp(out)), Utf16Le(c.Units)) << c.Name;
    }
}

TEST(PackageResourcesTool, BytesThatAreNotUtf8AreRefusedWithTheirPlace) {
    const std::string dir = TempDir("package-resources-tool-bad");
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Byte;
    };
    // Byte counts from 1. A sequence cut short or a written-out surrogate is reported at its first
    // byte, a wrong continuation at the byte that should have continued.
    const TCase cases[] = {
        {"a lone continuation byte", "ab\x80", 3},
        {"a sequence cut short", "a\xC3", 2},
        {"a surrogate written out", "\xED\xA0\x80", 1},
        {"a continuation that is not one", "\xC3(", 2},
    };
    for (const TCase& c : cases) {
        const std::string text = dir + "/description.txt";
        // No newline is added here, so that the cut-short sequence really ends with the file.
        std::ofstream(text, std::ios::binary) << c.Bytes;
        const TCommandResult r = RunCommand(ShellQuote(BARCD_PACKAGE_RESOURCES) + " -o " +
                                            ShellQuote(dir + "/out.inc") + " --description " +
                                            ShellQuote(text));
        EXPECT_EQ(r.ExitCode, 1) << c.Name;
        EXPECT_EQ(r.Err, "barcd-package-resources: " + text + ": not UTF-8 at byte " +
                             std::to_string(c.Byte) + "\n")
            << c.Name;
    }
}

}  // namespace
