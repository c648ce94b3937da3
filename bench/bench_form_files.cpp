// Form files of 500,000 children: reading one (13 MB of TPrintBarcode controls, as large as
// the 16 MiB bound lets such a file be; the form made and freed again) and writing its text;
// and a form of 500,000 data sets (which store no property) saved to a file and read back,
// as barcd form --save does. All grow linearly in the number of children: adding, finding and
// removing a child take constant time, and the writer finds each component's children once.
// (A saved TPrintBarcode stores its inch measures and other properties without a declared
// default, about 250 bytes, so 500,000 of them make a file past the bound, which
// WriteComponentFile refuses.)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "cli/Command.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/streaming/ComponentFile.h"

using namespace barcd;

namespace {

constexpr long Children = 500'000;

std::string FormOf(const std::string& child, long count = Children) {
    std::string t = R"({"barcd":"form","version":1,"object":{"class":"TForm","name":"Big",)"
                    R"("properties":{"Width":800,"Height":600},"children":[)";
    for (long i = 0; i < count; ++i) t += (i ? "," : "") + child;
    return t + "]}}";
}

const std::string& FormText() {
    static const std::string text = FormOf(R"({"class":"TPrintBarcode"})");
    return text;
}

std::unique_ptr<TComponent> Read(const std::string& text = FormText()) {
    static const bool registered = [] {
        cli::RegisterFileClasses();
        RegisterClass(TPrintBarcode::ClassInfo());
        Screen.SetPixelsPerInch(96);
        return true;
    }();
    (void)registered;
    return ReadComponentText(text, "big.json", ".", FormFileKind, TForm::ClassInfo());
}

void BM_ReadForm(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<TComponent> form = Read();
        benchmark::DoNotOptimize(form.get());
        form.reset();
    }
    state.counters["children"] = static_cast<double>(Children);
    state.counters["MB"] = static_cast<double>(FormText().size()) / 1e6;
}
BENCHMARK(BM_ReadForm)->Unit(benchmark::kSecond)->Iterations(2);

// 250,000 controls bound to one data source (14 MB): the source adds, finds and drops each
// link in constant time too.
void BM_ReadBoundForm(benchmark::State& state) {
    static const std::string text = [] {
        std::string t =
            FormOf(R"({"class":"TPrintBarcode","properties":{"DataSource":"S"}})", 250'000);
        const std::string children = R"("children":[)";
        t.insert(t.find(children) + children.size(), R"({"class":"TDataSource","name":"S"},)");
        return t;
    }();
    for (auto _ : state) {
        std::unique_ptr<TComponent> form = Read(text);
        benchmark::DoNotOptimize(form.get());
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadBoundForm)->Unit(benchmark::kSecond)->Iterations(2);

void BM_SaveForm(benchmark::State& state) {
    const std::unique_ptr<TComponent> form = Read();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ComponentFileText(*form, FormFileKind, ".");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["children"] = static_cast<double>(Children);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveForm)->Unit(benchmark::kSecond)->Iterations(2);

void BM_SaveAndReadBack(benchmark::State& state) {
    const std::string text = FormOf(R"({"class":"TCSVDataSet"})");
    const std::string file =
        (std::filesystem::temp_directory_path() / "barcd-bench-form.json").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<TComponent> form = Read(text);
        std::filesystem::remove(file);
        WriteComponentFile(file, *form, FormFileKind);
        bytes = std::filesystem::file_size(file);
        std::unique_ptr<TComponent> back = ReadComponentFile(file, FormFileKind, TForm::ClassInfo());
        if (back->GetComponents().size() != form->GetComponents().size())
            state.SkipWithError("the form read back has other children");
    }
    std::filesystem::remove(file);
    state.counters["children"] = static_cast<double>(Children);
    state.counters["MB read"] = static_cast<double>(text.size()) / 1e6;
    state.counters["MB saved"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveAndReadBack)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
