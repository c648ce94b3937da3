// The form and report file reader on any text. The first byte chooses the kind of file asked
// for; the rest is the file. A bad file must give one EFileError of one line naming the file,
// and nothing else; a file that reads must paint within its form, and write back to a text
// that reads again and writes back the same.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Barcd4/PrintBarcode.h"
#include "fuzz/FuzzSupport.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/data/DataClasses.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/streaming/ComponentFile.h"

using namespace barcd;
using barcd::fuzz::TFuzzInput;

namespace {

constexpr const char* FileName = "fuzzed.json";

// Relative file names in a file resolve here: a folder of the run's own, holding a CSV file
// a seed may open, removed at exit.
struct TFolder {
    std::string Path;
    TFolder() {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("barcd-fuzz-files-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::FILE* csv = std::fopen((dir / "data.csv").c_str(), "w");
        if (csv) {
            std::fputs("id,code\n1,400638133393\n2,9638507\n", csv);
            std::fclose(csv);
        }
        Path = dir.string();
    }
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

const std::string& Folder() {
    static const TFolder folder;
    return folder.Path;
}

std::unique_ptr<TComponent> Read(std::string_view text, std::string_view kind) {
    return ReadComponentText(text, FileName, Folder(), kind, TForm::ClassInfo());
}

void CheckPaint(TForm& form) {
    TRecordingDevice surface(std::max(form.GetWidth(), 0), std::max(form.GetHeight(), 0), 96, 96);
    form.SetSurface(&surface);
    form.PaintSettled();
    const TRect extent = surface.Extent();
    for (const TRecordedOp& op : surface.Ops()) {
        const TRect& c = op.Clip;
        FUZZ_CHECK(c.IsEmpty() || (c.Left >= extent.Left && c.Top >= extent.Top &&
                                   c.Right <= extent.Right && c.Bottom <= extent.Bottom),
                   "a form drew outside its surface");
    }
    form.SetSurface(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        RegisterControlClasses();
        RegisterDataClasses();
        RegisterClass(TPrintBarcode::ClassInfo());
        return true;
    }();
    (void)registered;
    Screen.SetPixelsPerInch(96);

    TFuzzInput in(data, size);
    const std::string_view kind = in.Byte() < 240 ? FormFileKind : ReportFileKind;
    const std::string_view text = in.Rest();

    std::unique_ptr<TComponent> root;
    try {
        root = Read(text, kind);
    } catch (const EFileError& e) {
        const std::string what = e.what();
        FUZZ_CHECK(what.rfind(std::string(FileName) + ": ", 0) == 0,
                   "the error does not name the file: " + what);
        FUZZ_CHECK(what.find('\n') == std::string::npos, "the error is not one line: " + what);
        return 0;
    }
    FUZZ_CHECK(root != nullptr, "a file read to nothing");
    auto* form = dynamic_cast<TForm*>(root.get());
    FUZZ_CHECK(form != nullptr, "the root of a form file is not a form");

    // Written back, the file reads again and writes back the same.
    const std::string once = ComponentFileText(*root, kind, Folder());
    std::unique_ptr<TComponent> again;
    try {
        again = Read(once, kind);
    } catch (const EFileError& e) {
        FUZZ_CHECK(false,
                   std::string("a file written back does not read: ") + e.what() + "\n" + once);
    }
    const std::string twice = ComponentFileText(*again, kind, Folder());
    FUZZ_CHECK(once == twice, "written back twice, the file changes:\n" + once + "\n---\n" + twice);

    CheckPaint(*form);
    return 0;
}
