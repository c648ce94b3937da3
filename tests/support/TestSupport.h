#pragma once
// Shared test helpers: recording targets, running the tool, and the public decoders.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Controls.h"
#include "platform/core/Error.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/RecordingDevice.h"

namespace barcd::test {

// The screen at 96 pixels per inch and the printer at 600, as a fresh host has them, before
// and after each test.
class TDefaultDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDisplay(); }
    void TearDown() override { ResetDisplay(); }
    static void ResetDisplay();
};

// A control that draws as the report element does: no automatic position, size or
// magnification, never resized, sizes fitted to its bounds where a symbology has that rule.
class TReportLikeBarcode : public TPrintBarcode {
public:
    TReportLikeBarcode() : TPrintBarcode(nullptr) {}
    TOwnerKind OwnerKind() const override { return TOwnerKind::Report; }
    bool GetAutoPosition() const override { return false; }
    bool GetAutoSizing() const override { return false; }
    double GetMagnification() const override { return 1.0; }
};

// A canvas that records, at a chosen resolution.
struct TRecordingCanvas {
    explicit TRecordingCanvas(int ppi = 96, int width = 20000, int height = 20000)
        : Device(width, height, ppi, ppi), Canvas(&Device) {}
    TRecordingDevice Device;
    TCanvas Canvas;
    const std::vector<TRecordedOp>& Ops() const { return Device.Ops(); }
};

// A form whose surface records, for what controls paint on their own canvases.
struct TRecordingForm {
    explicit TRecordingForm(int ppi = 96) : Device(4000, 4000, ppi, ppi), Form(nullptr) {
        Form.SetBounds(0, 0, 4000, 4000);
        Form.SetSurface(&Device);
    }
    TRecordingDevice Device;
    TForm Form;
    const std::vector<TRecordedOp>& Ops() const { return Device.Ops(); }
};

// For its lifetime the printer's canvas draws into a recording of the printer's page (its
// size and resolution), so a test sees what lands on "the printer's canvas".
class TPrinterRecording {
public:
    TPrinterRecording();
    ~TPrinterRecording();
    TCanvas& Canvas();
    const std::vector<TRecordedOp>& Ops() const { return Device.Ops(); }
    TRecordingDevice Device;

private:
    TCanvasDevice* Idle;
};

std::vector<TRecordedOp> RectsOf(const std::vector<TRecordedOp>& ops);
// The [left, right) spans of the rectangles filled in a colour, in drawing order.
std::vector<std::pair<int, int>> SpansIn(const std::vector<TRecordedOp>& ops, TColor color);

struct TCommandResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
// Runs a shell command line, capturing both streams; threads may call it at once.
TCommandResult RunCommand(const std::string& commandLine);
// Runs the barcd tool with the arguments (already quoted for the shell).
TCommandResult RunBarcd(const std::string& arguments);
std::string ShellQuote(const std::string& s);

// A binary PGM as pdftoppm -gray writes it; empty when the file is not one.
struct TGrayImage {
    int Width = 0;
    int Height = 0;
    std::string Pixels;
    int At(int x, int y) const {
        return static_cast<unsigned char>(Pixels[static_cast<std::size_t>(y) * Width + x]);
    }
    bool Dark(int x, int y) const { return At(x, y) < 128; }
};
TGrayImage ReadPgm(const std::string& path);
// A PNG file as 8-bit gray; empty when it cannot be read.
TGrayImage ReadPngGray(const std::string& path);

// The message of the EError f throws; empty when it throws none.
template <typename TCall>
std::string ErrorOf(TCall&& f) {
    try {
        f();
    } catch (const EError& e) {
        return e.what();
    }
    return {};
}

// A fresh empty directory for one test's files.
std::string TempDir(const std::string& name);

// The sample database built from examples/sample.sql into dir, with the project's own tool.
std::string MakeSampleDatabase(const std::string& dir);
// A file of the project's examples/ folder.
std::string ExampleFile(const std::string& name);

struct TDecoded {
    std::string Symbology;   // as the decoder names it
    std::string Text;
    std::string Identifier;  // symbology identifier, ZXingReader only (e.g. "]C1")
    std::string Modifiers;   // zbarimg's batch reads only (e.g. "GS1")
    int TopRow = -1;         // ZXingReader's batch reads only: the rows it found the symbol on
    int BottomRow = -1;
};
std::optional<TDecoded> DecodeWithZbar(const std::string& imagePath);
std::optional<TDecoded> DecodeWithZxing(const std::string& imagePath);

// Command lines run at most `parallel` at a time; the results in the order given.
std::vector<TCommandResult> RunCommands(const std::vector<std::string>& commandLines,
                                        int parallel);

// The PDF's first `pages` pages as PGM files (8-bit gray) in dir, rasterised side by side;
// their paths in page order. A page that pdftoppm cannot rasterise fails the test.
std::vector<std::string> Rasterise(const std::string& pdf, int pages, int dpi,
                                   const std::string& dir);

// Many files read by one decoder: a process reads a batch of files, several processes run at
// once. Files[i] holds what was found in paths[i] (nothing when no symbol was read); Error
// says why a batch could not be read. Options go before the files (e.g. "-Sdisable
// -Scode39.enable", "-format Code39"). zbarimg reports the exact bytes of every symbol;
// ZXingReader's Text is taken from its Bytes line.
struct TBatchDecode {
    std::vector<std::vector<TDecoded>> Files;
    std::string Error;
};
TBatchDecode DecodeAllWithZbar(const std::vector<std::string>& paths,
                               const std::string& options);
TBatchDecode DecodeAllWithZxing(const std::vector<std::string>& paths,
                                const std::string& options);

}  // namespace barcd::test
