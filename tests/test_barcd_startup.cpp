// What a barcd process loads: drawing a symbol opens no library of barcd's own (barcd holds
// copies of them) and neither libcups nor SDL2, which only printing and the design window
// use; the first call into libcups opens it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace barcd {
namespace {

using namespace test;

// The shared objects the dynamic loader opened, from its own account on standard error.
std::string LoadedBy(const std::string& arguments) {
    const auto r = RunCommand("LD_DEBUG=files " + ShellQuote(BARCD_EXE) + " " + arguments);
    std::string opened;
    for (std::size_t at = 0; (at = r.Err.find("file=", at)) != std::string::npos; at += 5)
        opened += r.Err.substr(at, r.Err.find_first_of(" \n", at) - at) + "\n";
    return opened;
}

bool StaticLibraries() {
    const std::string package = BARCD_PACKAGE;
    return package.size() > 2 && package.compare(package.size() - 2, 2, ".a") == 0;
}

TEST(BarcdStartupTest, DrawingASymbolLoadsOnlyWhatDrawingUses) {
    if (StaticLibraries()) GTEST_SKIP() << "static libraries: barcd links libcups as any program";
    const std::string dir = TempDir("barcd-startup");
    for (const std::string& args :
         {"render --type EAN13 --text 400638133393 --dpi 300 -o " + ShellQuote(dir + "/e.png"),
          "render --type Code128 --text ABC -o " + ShellQuote(dir + "/c.svg"), std::string("--version")}) {
        const std::string opened = LoadedBy(args);
        // The loader's account was read: the C library is in every one.
        EXPECT_NE(opened.find("file=libc.so"), std::string::npos) << args << "\n" << opened;
        for (const char* library : {"libbarcd", "libcups", "libSDL2", "libgnutls"})
            EXPECT_EQ(opened.find(library), std::string::npos) << args << " opened " << library
                                                               << ":\n" << opened;
    }
}

TEST(BarcdStartupTest, AskingForPrintersOpensLibcupsThen) {
    if (StaticLibraries()) GTEST_SKIP() << "static libraries: barcd links libcups as any program";
    EXPECT_NE(LoadedBy("printers").find("file=libcups.so.2"), std::string::npos);
}

}  // namespace
}  // namespace barcd
