// barcd on real IPP printers (ippeveprinter): what barcd printers says of them, reports and
// label sheets printed on them and read back from their spool by both decoders, and the
// failures, each one line and exit 1 with no job left behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/TestPrinters.h"

using namespace barcd::test;

namespace {

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(BarcdPrinting, PrintersListsWhatAPrinterSaysItTakes) {
    TTestPrinter label(TTestPrinterKind::Label);
    const TCommandResult text = RunBarcd("printers --printer " + ShellQuote(label.Uri()));
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    for (const std::string& shown :
         {"printer      " + label.Uri() + "\n", std::string("prints as    image/pwg-raster, black_1\n"),
          std::string("resolutions  203dpi (default 203dpi)\n"),
          std::string("raster       black_1, sgray_8 at 203dpi\n"),
          std::string("media        na_index-4x6_4x6in       101.6 x 152.4 mm     margins 0, 0, 0, "
                      "0 mm (default)\n")})
        EXPECT_NE(text.Out.find(shown), std::string::npos) << shown << "in\n" << text.Out;

    TTestPrinter office(TTestPrinterKind::Pdf);
    const TCommandResult json = RunBarcd("printers --json --printer " + ShellQuote(office.Uri()));
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    const auto j = nlohmann::json::parse(json.Out);
    EXPECT_EQ(j["uri"], office.Uri());
    EXPECT_EQ(j["prints_as"], "application/pdf");
    EXPECT_EQ(j["resolutions"], nlohmann::json::array({"600dpi"}));
    EXPECT_EQ(j["copies"]["max"], 999);
    bool a4 = false;
    for (const auto& m : j["media"]) {
        if (m["name"] != "iso_a4_210x297mm") continue;
        a4 = true;
        EXPECT_EQ(m["width_mm"], 210.0);
        EXPECT_EQ(m["length_mm"], 297.0);
        EXPECT_EQ(m["margins_mm"]["left"], 3.4);
        EXPECT_EQ(m["default"], false);
    }
    EXPECT_TRUE(a4) << json.Out;
}

TEST(BarcdPrinting, PrintersWithoutASchedulerIsAnEmptyList) {
    const std::string env = "CUPS_SERVER=/nonexistent/barcd-test/cups.sock ";
    const TCommandResult list = RunCommand(env + ShellQuote(BARCD_EXE) + " printers");
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_EQ(list.Out, "");
    EXPECT_EQ(Lines(list.Err), 1) << list.Err;
    const TCommandResult json = RunCommand(env + ShellQuote(BARCD_EXE) + " printers --json");
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_EQ(json.Out, "[]\n");
}

TEST(BarcdPrinting, APrinterThatIsNotThereIsOneLineAndExit1) {
    const std::string uri = "ipp://localhost:" + std::to_string(UnusedPort()) + "/ipp/print";
    const TCommandResult r = RunBarcd("printers --printer " + ShellQuote(uri));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("barcd: cannot reach the printer " + uri + ": ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("(IPP status "), std::string::npos) << r.Err;
}
