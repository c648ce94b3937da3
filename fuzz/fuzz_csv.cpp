// The CSV reader on a file of any bytes. The first byte chooses the delimiter (NUL: found in
// the file), the second how
// many records the data set keeps for moving back; the rest is the file. A file the reader
// refuses must be refused with EDatabaseError; one it reads must read the same whichever way
// the cursor goes (DataSetWalk.h). A file without quotes or carriage returns must read as its
// lines split at the delimiter.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/DataSetWalk.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Latin1.h"
#include "platform/data/CSVDataSet.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;

namespace {

using fuzz::Show;
using fuzz::TRecord;

struct TFile {
    std::string Path;
    TFile() {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Path = std::string(dir) + "/barcd-fuzz-csv-" + std::to_string(::getpid()) + ".csv";
    }
    ~TFile() { std::remove(Path.c_str()); }
};

const std::string& FilePath() {
    static const TFile file;
    return file.Path;
}

// Lines split at the delimiter: what a file without quotes and carriage returns holds.
std::vector<TRecord> SplitPlain(std::string_view text, char delimiter) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<TRecord> records;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
            TRecord r;
            std::size_t f = 0;
            while (true) {
                const std::size_t d = line.find(delimiter, f);
                r.emplace_back(line.substr(f, d == std::string_view::npos ? line.npos : d - f));
                if (d == std::string_view::npos) break;
                f = d + 1;
            }
            records.push_back(std::move(r));
        }
        start = end + 1;
    }
    return records;
}

void Walk(TCSVDataSet& ds, std::string_view text) {
    const std::vector<TRecord> forward = fuzz::WalkEveryWay(ds);
    const char delimiter = ds.GetUsedDelimiter();  // the one found, when the byte chose auto
    // A delimiter past ASCII is a part of a character in the text, which is read as text
    // first: no split by the byte applies then.
    const bool ascii = static_cast<unsigned char>(delimiter) < 0x80;
    if (ascii && text.find('"') == std::string_view::npos &&
        text.find('\r') == std::string_view::npos) {
        std::vector<TRecord> expected = SplitPlain(text, delimiter);
        FUZZ_CHECK(!expected.empty(), "a file without lines was read");
        expected.erase(expected.begin());  // the header
        for (auto& record : expected)
            for (auto& value : record) value = Utf8ToLatin1Substituted(value);
        FUZZ_CHECK(forward.size() == expected.size(), std::to_string(forward.size()) +
                                                          " records where the lines hold " +
                                                          std::to_string(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i)
            FUZZ_CHECK(forward[i] == expected[i], "record " + std::to_string(i + 1) + " reads " +
                                                      Show(forward[i]) + " where the line holds " +
                                                      Show(expected[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput in(data, size);
    static constexpr char Delimiters[] = {',', ';', '\t', '|'};
    const std::uint8_t pick = in.Byte();
    const char delimiter = pick < 250 ? Delimiters[pick % 4] : static_cast<char>(in.Byte());
    const std::size_t cache = 1 + in.Byte() % 8;
    const std::string_view text = in.Rest();
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    TCSVDataSet ds(nullptr);
    ds.SetFileName(FilePath());
    ds.SetDelimiter(delimiter);
    ds.SetCacheSize(cache);
    try {
        Walk(ds, text);
    } catch (const EDatabaseError& e) {
        // One line, naming the file.
        const std::string what = e.what();
        FUZZ_CHECK(what.rfind(FilePath() + ": ", 0) == 0,
                   "the error does not name the file: " + what);
        FUZZ_CHECK(what.find('\n') == std::string::npos, "the error is not one line: " + what);
    }
    return 0;
}
