/*
 * Manages the folder a batch writes into. The constructor makes it and, when resuming, clears
 * leftovers; afterwards PathOf and MadePathOf turn record names into paths below it, and
 * AlreadyWritten tells which records to skip.
 */
#include "cli/OutputFolder.h"

#include <filesystem>
#include <iostream>

#include "cli/Usage.h"
#include "platform/graphics/OutputFile.h"

namespace barcd::cli {

namespace fs = std::filesystem;

TOutputFolder::TOutputFolder(std::string path, bool resume, bool quiet, bool nested)
    : Folder(std::move(path)), Resume(resume) {
    std::error_code ec;
    fs::create_directories(Folder, ec);
    if (ec) throw EFailed("cannot make the folder " + Folder + ": " + ec.message());
    if (!fs::is_directory(Folder)) throw EFailed("--out-dir: " + Folder + " is not a folder");
    if (!Resume) return;
    // Only those of runs that are gone: another batch writing here keeps its own.
    int removed = RemoveStaleTemporaries(Folder);
    // The walk does not enter linked folders but still lists them, and is_directory follows links,
    // so the symlink test keeps the cleaning inside this folder.
    if (nested)
        for (fs::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                removed += RemoveStaleTemporaries(it->path().string());
    if (removed > 0 && !quiet)
        std::cerr << ErrorLine("removed " + std::to_string(removed) + " unfinished " +
                               (removed == 1 ? "file" : "files") + " an earlier run left in " +
                               Echoed(Folder))
                  << "\n";
}

std::string TOutputFolder::PathOf(const std::string& name) const {
    return (fs::path(Folder) / name).string();
}

std::string TOutputFolder::MadePathOf(const std::string& name, std::string& made) const {
    const fs::path path = fs::path(Folder) / name;
    const std::size_t slash = name.rfind('/');
    // A name without a slash lies in the folder the constructor has already made.
    if (slash == std::string::npos) return path.string();
    const std::string folder = name.substr(0, slash);
    if (folder != made) {
        std::error_code ec;
        fs::create_directories(fs::path(Folder) / folder, ec);
        if (ec) throw EDeviceError("cannot make the folder " + Echoed(PathOf(folder)) + ": " + ec.message());
        // Set only after success, so a folder that could not be made is tried again for the next
        // record.
        made = folder;
    }
    return path.string();
}

bool TOutputFolder::AlreadyWritten(const std::string& name) const {
    std::error_code ec;
    // A failed look counts as not written, so the record is drawn again.
    return Resume && fs::exists(fs::path(Folder) / name, ec);
}

}  // namespace barcd::cli
