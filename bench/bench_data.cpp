// A forward pass over 1,000,000 records of a SQLite table, a SQLite query and a CSV file
// through TDataSet: records per second, and the process's peak memory, which stays flat
// because only a bounded window of records is kept.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/CSVDataSet.h"
#include "platform/data/SQLiteDataSets.h"
#include "platform/data/SQLiteScript.h"

using namespace barcd;
namespace fs = std::filesystem;

namespace {

// Both file writers and the check in ForwardPass use this count, so changing it keeps them in
// step.
constexpr long Rows = 1'000'000;

// Emptied once per process, on first use: an items.db left by an earlier run would otherwise still
// hold the table that the script creates.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "barcd-bench-data";
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Built on the first call and reused by both SQLite benchmarks. They call it before the timed
// loop, so making the table is not measured.
const std::string& DatabaseFile() {
    static const std::string path = [] {
        const std::string p = (Folder() / "items.db").string();
        // The recursive query counts from 1 to Rows. Row 1234 gets code 000000001234 and name
        // "Item 1234, café".
        CreateDatabaseFromScript(p,
                                 "CREATE TABLE items (id INTEGER PRIMARY KEY, code TEXT, name TEXT,"
                                 " price REAL);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                                 " WHERE i < " + std::to_string(Rows) + ")"
                                 "INSERT INTO items SELECT i, printf('%012d', i), 'Item ' || i ||"
                                 " ', caf\xC3\xA9', i * 0.01 FROM n;",
                                 "bench.sql");
        return p;
    }();
    return path;
}

// The stream closes as the lambda returns, so the file is complete before its path is handed out.
const std::string& CsvFile() {
    static const std::string path = [] {
        const std::string p = (Folder() / "items.csv").string();
        std::ofstream out(p, std::ios::binary);
        out << "id,code,name,price\r\n";
        // The name is quoted because it holds a comma. Row 42 puts ten zeros before its code; the
        // subtraction cannot wrap, as Rows has only seven digits.
        for (long i = 1; i <= Rows; ++i)
            out << i << ',' << std::string(12 - std::to_string(i).size(), '0') << i << ",\"Item "
                << i << ", caf\xC3\xA9\"," << i / 100 << '.' << i % 100 << "\r\n";
        return p;
    }();
    return path;
}

// This is the process's high-water mark, which never falls. A later benchmark starts from the peak
// of the earlier ones, so zero growth means only that it stayed below that peak.
double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void ForwardPass(benchmark::State& state, TDataSet& ds) {
    const double before = PeakRssMiB();
    long total = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ds.Open();
        // Looked up once per opening, not per record; the same references then read whichever
        // record is current.
        TField& code = ds.FieldByName("code");
        TField& name = ds.FieldByName("name");
        long rows = 0;
        for (; !ds.GetEof(); ds.Next()) {
            // Reading both strings makes the pass fetch field values; the sum reaches
            // DoNotOptimize so that the reads count as used.
            bytes += code.GetAsString().size() + name.GetAsString().size();
            ++rows;
        }
        ds.Close();
        if (rows != Rows) state.SkipWithError("wrong number of records");
        total += rows;
    }
    benchmark::DoNotOptimize(bytes);
    // The total covers every iteration and is divided by the measured time: three passes in 6 s
    // give 500,000.
    state.counters["records_per_second"] = benchmark::Counter(static_cast<double>(total),
                                                              benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["rss_growth_MiB"] = PeakRssMiB() - before;
}

void BM_SQLiteTableForwardPass(benchmark::State& state) {
    TSQLiteTable table(nullptr);
    table.SetDatabaseName(DatabaseFile());
    table.SetTableName("items");
    ForwardPass(state, table);
}
BENCHMARK(BM_SQLiteTableForwardPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLiteQueryForwardPass(benchmark::State& state) {
    TSQLiteQuery query(nullptr);
    query.SetDatabaseName(DatabaseFile());
    // Ids start at 1, so binding 0 selects every row and the record check still holds.
    query.SetSQL("SELECT code, name, price FROM items WHERE id > :from");
    query.Params().SetAsInteger("from", 0);
    ForwardPass(state, query);
}
BENCHMARK(BM_SQLiteQueryForwardPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CSVForwardPass(benchmark::State& state) {
    TCSVDataSet csv(nullptr);
    csv.SetFileName(CsvFile());
    ForwardPass(state, csv);
}
BENCHMARK(BM_CSVForwardPass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
