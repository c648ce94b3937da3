#include "cli/OutputFolder.h"

#include <filesystem>
#include <iostream>

#include "cli/Usage.h"

namespace barcd::cli {

namespace fs = std::filesystem;

TOutputFolder::TOutputFolder(std::string path, bool resume, bool quiet)
    : Folder(std::move(path)), Resume(resume) {
    std::error_code ec;
    fs::create_directories(Folder, ec);
    if (ec) throw EFailed("cannot make the folder " + Folder + ": " + ec.message());
    if (!fs::is_directory(Folder)) throw EFailed("--out-dir: " + Folder + " is not a folder");
    if (!Resume) return;
    const int removed = RemoveLeftoverTemporaries(Folder);
    if (removed > 0 && !quiet)
        std::cerr << "barcd: removed " << removed << " unfinished "
                  << (removed == 1 ? "file" : "files") << " an earlier run left in " << Folder
                  << "\n";
}

std::string TOutputFolder::PathOf(const std::string& name) const {
    return (fs::path(Folder) / name).string();
}

bool TOutputFolder::AlreadyWritten(const std::string& name) const {
    std::error_code ec;
    return Resume && fs::exists(fs::path(Folder) / name, ec);
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    // TOutputFile's temporary names: ".barcd-" and six characters of mkstemp.
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 13 || name.rfind(".barcd-", 0) != 0) continue;
        if (!entry.is_regular_file(ec)) continue;
        if (fs::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace barcd::cli
