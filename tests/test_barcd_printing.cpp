// barcd on real IPP printers (ippeveprinter): what barcd printers says of them, reports and
// label sheets printed on them and read back from their spool by both decoders, and the
// failures, each one line and exit 1 with no job left behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestPrinters.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Runs barcd against test printers started by TTestPrinter and checks both sides: what barcd says
// and exits with, and what the printer received. Successful jobs are fetched from the printer with
// Documents, turned into images and decoded, then compared with values queried from the sample
// database or with the same symbol drawn to a file. Failures have to be one line on stderr, which
// is counted here by its newlines, with exit code 1 when the printer is the reason and 2 when the
// options are. Tests of a job in progress give the printer a slow command, wait for the processing
// state and only then kill the printer or interrupt barcd.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The example report beside out/ with the sample database, as in the project.
std::string ExampleReport(const std::string& dir) {
    // The folders come first because neither the database nor the copy has a place without them.
    // copy_file without options throws when the target exists, so call this once for a folder.
    fs::create_directories(dir + "/examples");
    fs::create_directories(dir + "/out");
    MakeSampleDatabase(dir + "/out");
    fs::copy_file(ExampleFile("labels-a4.json"), dir + "/examples/labels-a4.json");
    return dir + "/examples/labels-a4.json";
}

// The mod-10 check digit of a GS1 number.
char Gs1Check(const std::string& digits) {
    // Weights run from the right, 3 for the last digit, then 1, 3 and so on, so leading zeros do
    // not change the result. For 400638133393 the sum is 3 * 23 + 20 = 89 and the digit is 1. The
    // outer % 10 turns a 10 into 0 when the sum is already a multiple of ten.
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[i] - '0') * ((digits.size() - i) % 2 == 1 ? 3 : 1);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// What a decoder reads from a field's value drawn as EAN-13 or as ITF-14 (14 digits).
std::string AsRead(std::string value, std::size_t digits) {
    // The order matters: pad to 12, append the check digit, then widen to 14. "424365350" becomes
    // 000424365350 and, with its check digit 4, 0004243653504. A value of 13 digits is taken to
    // carry its check digit already, so for ITF-14 it only gets a 0 in front.
    if (value.size() < 12) value.insert(0, 12 - value.size(), '0');
    if (value.size() == 12) value += Gs1Check(digits == 14 ? "0" + value : value);
    if (value.size() < digits) value.insert(0, "0");
    return value;
}

// Puts decoder results in a form that can be compared: an EAN-13 with a leading 0 may be reported
// as a UPC-A of 12 digits, so the 0 is put back. Sorting removes the order in which symbols were
// found on the page; duplicates stay, so a symbol read twice or missed still shows.
std::vector<std::string> Sorted(const std::vector<TDecoded>& found) {
    std::vector<std::string> texts;
    for (const TDecoded& d : found)
        texts.push_back(d.Symbology == "UPC-A" && d.Text.size() == 12 ? "0" + d.Text : d.Text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Writes a script that keeps a job busy for the given seconds. The unnamed ofstream closes the
// file at the end of its statement, before the script is made executable and run. With exec the
// shell becomes the sleep, so no child is left when that process is killed.
std::string SlowCommand(const std::string& dir, int seconds) {
    const std::string path = dir + "/slow";
    std::ofstream(path) << "#!/bin/sh\nexec sleep " << seconds << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

}  // namespace

TEST(BarcdPrinting, PrintersListsWhatAPrinterSaysItTakes) {
    TTestPrinter label(TTestPrinterKind::Label);
    const TCommandResult text = RunBarcd("printers --printer " + ShellQuote(label.Uri()));
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    // The elements of a braced list in a range-for must have one type, hence std::string around
    // the plain literals. The column spacing and the line ends are part of what is checked.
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
    // Media are looked up by name because their order is not assumed. The flag is needed since the
    // loop would pass without checking anything if A4 were missing.
    bool a4 = false;
    for (const auto& m : j["media"]) {
        if (m["name"] != "iso_a4_210x297mm") continue;
        a4 = true;
        EXPECT_EQ(m["width_mm"], 210.0);
        EXPECT_EQ(m["length_mm"], 297.0);
        EXPECT_EQ(m["margins_mm"]["left"], 3.4);
        // A4 is not this printer's default, so a report that arrives on A4 shows that barcd asked
        // for it.
        EXPECT_EQ(m["default"], false);
    }
    EXPECT_TRUE(a4) << json.Out;
}

TEST(BarcdPrinting, PrintersWithoutASchedulerIsAnEmptyList) {
    // The variable points the CUPS library at a socket that does not exist, so a scheduler running
    // on this machine cannot change the result. It has to stand before the command in the shell,
    // which is why RunCommand is used and not RunBarcd.
    const std::string env = "CUPS_SERVER=/nonexistent/barcd-test/cups.sock ";
    const TCommandResult list = RunCommand(env + ShellQuote(BARCD_EXE) + " printers");
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_EQ(list.Out, "");
    EXPECT_EQ(Lines(list.Err), 1) << list.Err;
    const TCommandResult json = RunCommand(env + ShellQuote(BARCD_EXE) + " printers --json");
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    // The notice goes to stderr, so stdout is still valid JSON for a script to parse.
    EXPECT_EQ(json.Out, "[]\n");
}

TEST(BarcdPrinting, APrinterThatIsNotThereIsOneLineAndExit1) {
    const std::string uri = "ipp://localhost:" + std::to_string(UnusedPort()) + "/ipp/print";
    const TCommandResult r = RunBarcd("printers --printer " + ShellQuote(uri));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    // rfind with position 0 tests for a prefix: it can match only at the start, so 0 means the
    // message begins this way. The system's own reason follows the colon and is left open.
    EXPECT_EQ(r.Err.rfind("barcd: cannot reach the printer " + uri + ": ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("(IPP status "), std::string::npos) << r.Err;
}

TEST(BarcdPrinting, TheA4LabelsReportPrintsOnThePdfPrinterAndEverySymbolReads) {
    const std::string dir = TempDir("printing_report");
    const std::string report = ExampleReport(dir);
    TTestPrinter office(TTestPrinterKind::Pdf);
    const TCommandResult r = RunBarcd("report " + ShellQuote(report) + " --printer " +
                                      ShellQuote(office.Uri()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // At 24 labels a page, 212 records fill 8 pages with 192 and leave 20 for the ninth.
    EXPECT_EQ(r.Out, office.Uri() + ": job 1 completed: 9 pages, 212 records\n");
    const std::vector<TTestPrinter::TJob> jobs = office.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].State, "completed");
    EXPECT_EQ(jobs[0].Name, "labels-a4.json");
    EXPECT_EQ(jobs[0].Media, "iso_a4_210x297mm");  // the report's paper, among the printer's
    EXPECT_EQ(jobs[0].Resolution, "600dpi");

    const std::vector<std::string> docs = office.Documents();
    ASSERT_EQ(docs.size(), 1u);
    const TCommandResult info = RunCommand("pdfinfo " + ShellQuote(docs[0]));
    EXPECT_NE(info.Out.find("Pages:           9\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("(A4)"), std::string::npos) << info.Out;

    // The expected codes come straight from the database, not from barcd's output. ORDER BY id
    // puts them in the order in which they are dealt out to the pages below.
    const auto codes = QueryColumn(dir + "/out/sample.db",
                              "SELECT code FROM products WHERE barcode_type = 'EAN13' ORDER BY id");
    // This has to stop the test, not just record a failure: the last index, 211, gives page 211 /
    // 24 = 8, while more than 216 codes would write past the nine vectors.
    ASSERT_EQ(codes.size(), 212u);
    std::vector<std::vector<std::string>> expected(9);
    for (std::size_t i = 0; i < codes.size(); ++i) expected[i / 24].push_back(AsRead(codes[i], 13));
    fs::create_directories(dir + "/pages");
    const std::vector<std::string> pages = Rasterise(docs[0], 9, 300, dir + "/pages");
    // Both decoders are limited to EAN-13, so a chance reading of another symbology cannot add to
    // the results. For zbar the general disable has to come before the one type is enabled.
    const TBatchDecode zxing = DecodeAllWithZxing(pages, "-noscale -format EAN-13");
    const TBatchDecode zbar = DecodeAllWithZbar(pages, "-Sdisable -Sean13.enable");
    ASSERT_EQ(zxing.Error, "");
    ASSERT_EQ(zbar.Error, "");
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Sorted orders the decoded texts, so the expected ones need the same order. Comparing
        // page by page also catches a label that landed on the wrong page.
        std::sort(expected[p].begin(), expected[p].end());
        EXPECT_EQ(Sorted(zxing.Files[p]), expected[p]) << "page " << p + 1;
        EXPECT_EQ(Sorted(zbar.Files[p]), expected[p]) << "page " << p + 1;
    }
}

TEST(BarcdPrinting, AParcelSheetPrintsOnTheRasterLabelPrinterAt203DpiOn4x6Inches) {
    const std::string dir = TempDir("printing_parcels");
    const std::string db = MakeSampleDatabase(dir);
    TTestPrinter label(TTestPrinterKind::Label);
    // The same query is printed and later read for the expected values, so its ORDER BY is what
    // makes record p belong to page p.
    const std::string sql = "SELECT itf14, destination FROM parcels ORDER BY id LIMIT 24";
    const TCommandResult r = RunBarcd("batch --db " + ShellQuote(db) + " --sql " + ShellQuote(sql) +
                                      " --field itf14 --type ITF14 --caption-field destination "
                                      "--sheet parcel-4x6 --printer " + ShellQuote(label.Uri()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // batch gives its summary on stderr, where report and render name the job on stdout. The
    // prefix stops at "in " because the time that follows differs from run to run.
    EXPECT_EQ(r.Err.rfind(label.Uri() + ": job 1 completed: 24 pages of parcel-4x6, 24 records: "
                          "24 printed, 0 failed in ", 0), 0u) << r.Err;

    const std::vector<std::string> docs = label.Documents();
    ASSERT_EQ(docs.size(), 1u);
    const std::vector<TRasterPage> pages = ReadPwgRaster(docs[0]);
    ASSERT_EQ(pages.size(), 24u);
    std::vector<std::string> images;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].ResolutionX, 203u);
        EXPECT_EQ(pages[p].ResolutionY, 203u);
        EXPECT_EQ(pages[p].PageWidthPoints, 4u * 72);  // 4 x 6 inches
        EXPECT_EQ(pages[p].PageLengthPoints, 6u * 72);
        // 4 inches at 203 dpi are 812 pixels and 6 inches are 1218, so the raster covers the whole
        // label.
        EXPECT_EQ(pages[p].Width, 812u);
        EXPECT_EQ(pages[p].Height, 1218u);
        images.push_back(dir + "/label-" + std::to_string(p + 1) + ".pgm");
        WritePgm(pages[p].Image, images.back());
    }
    const auto cartons = QueryColumn(db, sql);
    const TBatchDecode zxing = DecodeAllWithZxing(images, "-noscale -format ITF");
    const TBatchDecode zbar = DecodeAllWithZbar(images, "-Sdisable -Si25.enable");
    ASSERT_EQ(zxing.Error, "");
    ASSERT_EQ(zbar.Error, "");
    for (std::size_t p = 0; p < images.size(); ++p) {
        // A list of one value demands exactly one symbol a page: a blank label, a second symbol or
        // a neighbour's carton would fail.
        const std::vector<std::string> want = {AsRead(cartons[p], 14)};
        EXPECT_EQ(Sorted(zxing.Files[p]), want) << images[p];
        EXPECT_EQ(Sorted(zbar.Files[p]), want) << images[p];
    }

    // Into a file the same sheet is a page of 4 x 6 inches a label.
    const std::string pdf = dir + "/parcels.pdf";
    ASSERT_EQ(RunBarcd("batch --db " + ShellQuote(db) + " --sql " + ShellQuote(sql) +
                       " --field itf14 --type ITF14 --sheet parcel-4x6 --pdf " + ShellQuote(pdf))
                  .ExitCode,
              0);
    const TCommandResult info = RunCommand("pdfinfo " + ShellQuote(pdf));
    EXPECT_NE(info.Out.find("Pages:           24\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("288 x 432 pts"), std::string::npos) << info.Out;
}

TEST(BarcdPrinting, RenderPrintsOneLabelAtTrueSizeAsTheFileAtThePrintersResolution) {
    const std::string dir = TempDir("printing_render");
    TTestPrinter label(TTestPrinterKind::Label);
    const std::string symbol = "--type ITF14 --text 1540014128875 --width-in 3.5 --height-in 1.2";
    const TCommandResult r = RunBarcd("render " + symbol + " --printer " + ShellQuote(label.Uri()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, label.Uri() + ": job 1 completed\n");
    // at throws when the printer got no document, which fails the test cleanly where [0] would
    // read past the end.
    const std::vector<TRasterPage> pages = ReadPwgRaster(label.Documents().at(0));
    ASSERT_EQ(pages.size(), 1u);

    // The same symbol as a file at 203 dpi: the page holds it pixel for pixel, centred.
    const std::string png = dir + "/file.png";
    // The resolution has to be the printer's own 203 dpi, or the bars would fall on other pixels
    // and the comparison below would mean nothing.
    ASSERT_EQ(RunBarcd("render " + symbol + " --dpi 203 -o " + ShellQuote(png)).ExitCode, 0);
    ASSERT_EQ(RunCommand("pngtopnm " + ShellQuote(png) + " | ppmtopgm > " + ShellQuote(dir + "/file.pgm")).ExitCode, 0);
    const TGrayImage file = ReadPgm(dir + "/file.pgm");
    // 3.5 inches at 203 dpi are about 710 pixels, so this rules out a symbol drawn much too small
    // before positions are worked out from its size.
    ASSERT_GT(file.Width, 600);  // 3.5 inches and its quiet zones
    const TGrayImage& page = pages[0].Image;
    // Integer division leaves an odd spare pixel on the right or at the bottom: a file 711 wide on
    // a page of 812 would start at 50 and leave 51.
    const int left = (page.Width - file.Width) / 2, top = (page.Height - file.Height) / 2;
    long differ = 0, ink = 0;
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const bool inFile = x >= left && x < left + file.Width && y >= top && y < top + file.Height;
            const bool dark = page.Dark(x, y);
            ink += dark;
            // Inside the file's rectangle the page must match it, and outside it must be white.
            // The && also keeps Dark from being asked for a pixel the file does not have.
            differ += dark != (inFile && file.Dark(x - left, y - top));
        }
    EXPECT_EQ(differ, 0);
    // Two blank images would agree as well, so enough dark pixels are required too.
    EXPECT_GT(ink, 10000);
    const std::string image = dir + "/page.pgm";
    WritePgm(page, image);
    ASSERT_TRUE(DecodeWithZbar(image).has_value());
    EXPECT_EQ(DecodeWithZbar(image)->Text, "01540014128875");
}

TEST(BarcdPrinting, WhatAPrinterLacksIsOneLineAndExit1WithNoJob) {
    const std::string dir = TempDir("printing_lacks");
    const std::string report = ExampleReport(dir);
    const std::string db = dir + "/out/sample.db";
    // The three printers lack different things: the label printer has just 4 x 6 inch media at 203
    // dpi, the JPEG one takes no format barcd can send, and the PDF one has the papers but is
    // given a sheet and a media that disagree.
    TTestPrinter label(TTestPrinterKind::Label);
    TTestPrinter jpeg(TTestPrinterKind::Jpeg);
    TTestPrinter office(TTestPrinterKind::Pdf);
    const std::string parcels = "batch --db " + ShellQuote(db) +
                                " --table parcels --field itf14 --type ITF14 --printer ";
    const std::string ean = "render --type EAN13 --text 400638133393 --printer ";
    struct TCase {
        std::string Args;
        std::string Named;
    };
    const TCase cases[] = {
        {"report " + ShellQuote(report) + " --printer " + ShellQuote(label.Uri()),
         "has no media of 210 x 297 mm (it has na_index-4x6_4x6in)"},
        {parcels + ShellQuote(label.Uri()) + " --sheet a4-3x8",
         "has no media for the sheet a4-3x8 (210 x 297 mm); it has na_index-4x6_4x6in"},
        {parcels + ShellQuote(label.Uri()) + " --sheet parcel-4x6 --media letter",
         "has no media letter (it has na_index-4x6_4x6in)"},
        // The printer has the sheet's A4, but the media chosen is another.
        {parcels + ShellQuote(office.Uri()) + " --sheet a4-3x8 --media letter",
         "the sheet a4-3x8 is not on the media: its paper is 210 x 297 mm, --media "
         "na_letter_8.5x11in is 215.9 x 279.4 mm"},
        {ean + ShellQuote(label.Uri()) + " --printer-dpi 300",
         "does not print at 300dpi (it prints at 203dpi)"},
        {ean + ShellQuote(label.Uri()) + " --copies 2", "prints 1 copy of a job, not 2"},
        {"report " + ShellQuote(report) + " --printer " + ShellQuote(jpeg.Uri()),
         "takes neither PDF nor PWG raster (it takes application/octet-stream, image/jpeg)"},
        {parcels + ShellQuote(jpeg.Uri()) + " --sheet parcel-4x6", "takes neither PDF nor PWG raster"},
        {ean + ShellQuote(jpeg.Uri()), "takes neither PDF nor PWG raster"},
    };
    for (const TCase& c : cases) {
        const TCommandResult r = RunBarcd(c.Args);
        // The command lines are valid in themselves and fail on what the printer offers, hence 1
        // and not the 2 of a usage error.
        EXPECT_EQ(r.ExitCode, 1) << c.Args << "\n" << r.Err;
        EXPECT_EQ(Lines(r.Err), 1) << c.Args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Named), std::string::npos) << c.Args << "\n" << r.Err;
        EXPECT_EQ(r.Out, "") << c.Args;
    }
    // Checked once after the loop, this covers the cases together: a job created and then
    // cancelled would still be listed if the printer keeps its history, so barcd has to refuse
    // before it creates one.
    EXPECT_TRUE(label.Jobs().empty());
    EXPECT_TRUE(jpeg.Jobs().empty());
    EXPECT_TRUE(office.Jobs().empty());
}

TEST(BarcdPrinting, APrinterNotThereOrGoneMidJobIsOneLineAndExit1) {
    const std::string dir = TempDir("printing_gone");
    const std::string report = ExampleReport(dir);
    const std::string absent = "ipp://localhost:" + std::to_string(UnusedPort()) + "/ipp/print";
    for (const std::string& args :
         {"report " + ShellQuote(report), std::string("render --type EAN13 --text 400638133393"),
          "batch --db " + ShellQuote(dir + "/out/sample.db") +
              " --table products --field code --type EAN13 --sheet a4-3x8"}) {
        const TCommandResult r = RunBarcd(args + " --printer " + ShellQuote(absent));
        EXPECT_EQ(r.ExitCode, 1) << args << "\n" << r.Err;
        EXPECT_EQ(Lines(r.Err), 1) << args << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("barcd: cannot reach the printer " + absent, 0), 0u) << r.Err;
    }

    // Switched off while it prints: the job is followed no further, and nothing stays here.
    TTestPrinter office(TTestPrinterKind::Pdf, SlowCommand(dir, 30));
    const std::string spool = dir + "/tmp";
    fs::create_directories(spool);
    // barcd inherits TMPDIR when it is started, so its temporary files go to a folder of their
    // own. The printer was started before this and does not get the setting, so what is_empty
    // finds at the end can be put down to barcd.
    setenv("TMPDIR", spool.c_str(), 1);
    TBackgroundRun run({BARCD_EXE, "report", report, "--printer", office.Uri(), "--quiet"}, dir);
    unsetenv("TMPDIR");
    // Killing the printer before the job is under way would test the unreachable printer again,
    // not a job that is lost.
    ASSERT_TRUE(office.WaitForJob("processing")) << office.Log();
    office.Kill();
    EXPECT_EQ(run.Wait(), 1);
    const std::string err = run.Err();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_EQ(err.rfind("barcd: cannot follow job 1 on " + office.Uri() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find("(IPP status "), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(spool));
}

TEST(BarcdPrinting, AnInterruptedRunCancelsItsJob) {
    const std::string dir = TempDir("printing_interrupted");
    const std::string report = ExampleReport(dir);
    // Two seconds, not 30: the job has to be still processing when the signal arrives, but the
    // printer reports it canceled only after its command has ended, and the test waits for that.
    TTestPrinter office(TTestPrinterKind::Pdf, SlowCommand(dir, 2));
    TBackgroundRun run({BARCD_EXE, "report", report, "--printer", office.Uri(), "--quiet"}, dir);
    ASSERT_TRUE(office.WaitForJob("processing")) << office.Log();
    run.Signal(SIGINT);
    // 128 + SIGINT is 130, the shell's usual code for a run ended by this signal.
    EXPECT_EQ(run.Wait(), 128 + SIGINT) << run.Err();
    // Canceled once the printer has stopped what it was doing.
    EXPECT_TRUE(office.WaitForJob("canceled")) << office.Log();
    const std::vector<TTestPrinter::TJob> jobs = office.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].State, "canceled");
}

TEST(BarcdPrinting, PrinterOptionsThatCannotGoTogetherAreUsageErrors) {
    const std::string dir = TempDir("printing_usage");
    const std::string report = ExampleReport(dir);
    // No printer is started for this test. Contacting this address would end in exit code 1, so
    // the 2 expected below shows that the options are checked first.
    const std::string printer = " --printer ipp://localhost:1/ipp/print";
    const std::string ean = "render --type EAN13 --text 400638133393";
    const std::string sheet = "batch --db " + ShellQuote(dir + "/out/sample.db") +
                              " --table products --field code --type EAN13 --sheet a4-3x8";
    struct TCase {
        std::string Args;
        std::string Named;
    };
    const TCase cases[] = {
        {"report " + ShellQuote(report) + printer + " --dpi 300", "--dpi and --printer: "},
        {"report " + ShellQuote(report) + printer + " -o x.pdf", "-o and --printer: "},
        {"report " + ShellQuote(report) + " -o x.pdf --copies 2", "--copies is for printing with --printer"},
        {ean + printer + " --dpi 300", "--dpi and --printer: "},
        {ean + printer + " -o x.png", "-o and --printer: "},
        {ean + " -o x.png --media A4", "--media is for printing with --printer"},
        {ean, "render: give -o OUT.png, .svg or .pdf, or --printer"},
        {sheet + printer + " --pdf x.pdf", "--pdf and --printer: "},
        {sheet + printer + " --dpi 300", "--dpi and --printer: "},
        {sheet + " --pdf x.pdf --printer-dpi 300", "--printer-dpi is for printing with --printer"},
        {ean + printer + " --copies 0", "--copies"},
    };
    for (const TCase& c : cases) {
        const TCommandResult r = RunBarcd(c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Args << "\n" << r.Err;
        EXPECT_EQ(Lines(r.Err), 1) << c.Args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Named), std::string::npos) << c.Args << "\n" << r.Err;
    }
    // The names in the cases are relative, so a file written in spite of the error would appear in
    // the working directory.
    EXPECT_FALSE(fs::exists("x.pdf"));
    EXPECT_FALSE(fs::exists("x.png"));
}
