// A 100-page PDF of 3,000 EAN-13 labels (letter-3x10 sheets) printed through the report
// component, as `barcd batch --pdf --sheet` prints it: with the modules of a bar filled as
// one rectangle, and, to measure against, with one Cairo fill per module. The last PDF of
// each is left in $TMPDIR/barcd-bench-report/ (merged.pdf, separate.pdf) for bench/compare.sh
// to rasterise and compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cli/SheetReport.h"
#include "platform/data/CSVDataSet.h"
#include "platform/graphics/VectorDevice.h"

using namespace barcd;
namespace fs = std::filesystem;

namespace {

constexpr int Labels = 3000;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "barcd-bench-report";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

const std::string& CodesFile() {
    static const std::string path = [] {
        const std::string p = (Folder() / "codes.csv").string();
        std::ofstream out(p);
        out << "code\n";
        std::mt19937_64 random(2026);
        for (int i = 0; i < Labels; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%012llu",
                          static_cast<unsigned long long>(random() % 1000000000000ULL));
            out << code << "\n";
        }
        return p;
    }();
    return path;
}

void PrintLabels(benchmark::State& state, TVectorDevice::TFillMerging merging,
                 const std::string& name) {
    TVectorDevice::SetDefaultFillMerging(merging);
    cli::TSheetJob job;
    job.Sheet = cli::ParseSheet("letter-3x10", std::nullopt);
    job.Output = (Folder() / name).string();
    job.Dpi = 600;
    job.Field = "code";
    job.TypeOf = [](long, std::string*) { return TTypeChoice(TBarCodeType::EAN13); };
    job.Printed = [](const cli::TLabelDrawn&) {};
    job.BeforeWrite = [] {};
    int pages = 0;
    for (auto _ : state) {
        TCSVDataSet data(nullptr);
        data.SetFileName(CodesFile());
        pages = cli::PrintSheet(job, data).Pages;
    }
    TVectorDevice::SetDefaultFillMerging(TVectorDevice::TFillMerging::Merge);
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(job.Output));
}

void BM_SheetPdf3000Ean13(benchmark::State& state) {
    PrintLabels(state, TVectorDevice::TFillMerging::Merge, "merged.pdf");
}
BENCHMARK(BM_SheetPdf3000Ean13)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SheetPdf3000Ean13ModuleByModule(benchmark::State& state) {
    PrintLabels(state, TVectorDevice::TFillMerging::Separate, "separate.pdf");
}
BENCHMARK(BM_SheetPdf3000Ean13ModuleByModule)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
