// Report files on any text, read with the classes barcd reads them with (controls, data sets,
// the report engine's, TQRBarcode), then the design view painted and the report printed to a
// PDF at a low resolution, as barcd report does. The first byte picks the printer's resolution;
// the rest is the file, read in a folder of its own beside the example database. Whatever
// fails must fail with one error of one line, leaving no output behind; a report that prints
// leaves a PDF of as many pages as it says it printed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "Barqr4/QRBarcode.h"
#include "cli/Command.h"
#include "fuzz/FuzzSupport.h"
#include "platform/controls/Screen.h"
#include "platform/data/SQLiteScript.h"
#include "platform/report/QuickRep.h"
#include "platform/streaming/ComponentFile.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;

namespace {

namespace fs = std::filesystem;

constexpr const char* FileName = "fuzzed.json";
constexpr int ScreenPpi = 24;
// A larger design view is left out: it only takes the fuzzer's time and memory.
constexpr long long MaxDesignPixels = 1 << 21;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// reports/ for the file, out/ for the data the examples name ("../out/sample.db").
struct TSandbox {
    fs::path Dir;
    fs::path Reports;
    TSandbox() {
        Dir = fs::temp_directory_path() / ("barcd-fuzz-report-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        Reports = Dir / "reports";
        fs::create_directories(Reports);
        fs::create_directories(Dir / "out");
        const fs::path examples = fs::path(BARCD_SOURCE_DIR) / "examples";
        CreateDatabaseFromScript((Dir / "out" / "sample.db").string(),
                                 ReadAll(examples / "sample.sql"), "sample.sql");
        fs::copy_file(examples / "sample.csv", Dir / "out" / "sample.csv");
    }
    ~TSandbox() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void CheckError(const EError& e, const char* during) {
    const std::string what = e.what();
    FUZZ_CHECK(!what.empty() && what.find('\n') == std::string::npos,
               std::string("an error ") + during + " is not one line: " + what);
}

void Design(TQuickRep& report, const fs::path& png) {
    long long pixels = 0;
    try {
        pixels = static_cast<long long>(TQuickRep::ScreenPixels(report.GetPage()->PaperWidthMM())) *
                 TQuickRep::ScreenPixels(report.GetPage()->PaperLengthMM());
    } catch (const EReportError&) {
    }
    if (pixels > MaxDesignPixels) return;
    try {
        report.SaveDesignToPng(png.string());
        FUZZ_CHECK(fs::file_size(png) > 0, "the design view wrote an empty file");
    } catch (const EError& e) {
        CheckError(e, "painting the design view");
        FUZZ_CHECK(!fs::exists(png), std::string("a failed design view left its file: ") + e.what());
    }
    fs::remove(png);
}

void Print(TQuickRep& report, const fs::path& pdf, int dpi) {
    TQRPrinter& printer = report.GetQRPrinter();
    printer.SetResolution(dpi);
    printer.SetOutputFile(pdf.string());
    try {
        report.Print();
    } catch (const EError& e) {
        CheckError(e, "printing");
        FUZZ_CHECK(!fs::exists(pdf), std::string("a failed run left its PDF: ") + e.what());
        return;
    }
    const std::string bytes = ReadAll(pdf);
    const std::size_t pages = Count(bytes, "/Type /Page\n") + Count(bytes, "/Type /Page ");
    FUZZ_CHECK(pages == static_cast<std::size_t>(report.GetPageNumber()),
               "the PDF holds " + std::to_string(pages) + " pages; the run said " +
                   std::to_string(report.GetPageNumber()));
    fs::remove(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TSandbox sandbox;
    static const bool registered = [] {
        cli::RegisterFileClasses();
        RegisterClass(TPrintBarcode::ClassInfo());
        RegisterClass(TQRBarcode::ClassInfo());
        return true;
    }();
    (void)registered;
    Screen.SetPixelsPerInch(ScreenPpi);

    TFuzzInput in(data, size);
    const int dpi = in.Byte() % 2 == 0 ? 30 : 72;
    const std::string_view text = in.Rest();

    std::unique_ptr<TComponent> root;
    try {
        root = ReadComponentText(text, FileName, sandbox.Reports.string(), ReportFileKind,
                                 TQuickRep::ClassInfo());
    } catch (const EFileError& e) {
        const std::string what = e.what();
        FUZZ_CHECK(what.rfind(std::string(FileName) + ": ", 0) == 0,
                   "the error does not name the file: " + what);
        CheckError(e, "reading");
        return 0;
    }
    auto* report = dynamic_cast<TQuickRep*>(root.get());
    FUZZ_CHECK(report != nullptr, "the root of a report file is not a report");
    Design(*report, sandbox.Reports / "design.png");
    Print(*report, sandbox.Reports / "print.pdf", dpi);
    return 0;
}
