#pragma once
// The folder a batch writes its files into: made when missing, and with --resume the place
// where a run picks up after a killed one (its unfinished temporaries removed, its finished
// files kept and skipped). Everything a batch knows of files already in its folder is here.
#include <string>

namespace barcd::cli {

class TOutputFolder {
public:
    // Makes the folder; EFailed when it cannot be made or is not a folder. With resume, the
    // temporaries that runs which are gone left are removed (and said, unless quiet), under
    // the folder's lock; those of a batch still writing here are its own.
    // With nested, the names hold folders of their own ("{n/1000}/{id}.png"), and resume
    // looks into them too.
    TOutputFolder(std::string path, bool resume, bool quiet, bool nested = false);

    const std::string& Path() const { return Folder; }
    std::string PathOf(const std::string& name) const;
    // PathOf(name), the folders of the name made when missing; made remembers the last one
    // (one for each thread), so a run of records into one folder asks the file system once.
    // EDeviceError when one cannot be made.
    std::string MadePathOf(const std::string& name, std::string& made) const;
    // With --resume: the record's file is there already and is kept. Looked at as each
    // record comes to be drawn: this run's own files have names no other record has.
    bool AlreadyWritten(const std::string& name) const;

private:
    std::string Folder;
    bool Resume;
};

}  // namespace barcd::cli
