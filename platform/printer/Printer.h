#pragma once
// The printer: a print job writes its pages to a PDF file (vector, at the printer's
// resolution) or to PNG files, one per page.
#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DeviceError.h"
#include "platform/graphics/NullDevice.h"

namespace barcd {

class TCairoDevice;
class TOutputFile;

class TPrinter {
public:
    TPrinter();
    ~TPrinter();

    // Pixels per inch; settable while no job runs (some printers differ across and down).
    int GetResolutionX() const { return ResolutionX; }
    int GetResolutionY() const { return ResolutionY; }
    void SetResolution(int ppi) { SetResolution(ppi, ppi); }
    void SetResolution(int ppiX, int ppiY);
    // Paper size in inches (default US Letter, 8.5 x 11).
    void SetPaperSize(double widthInches, double heightInches);
    int GetPageWidth() const;   // pixels
    int GetPageHeight() const;

    // Where the next job goes: "name.pdf" for one PDF, "name.png" for name-1.png, name-2.png...
    // A PNG name may place the page number itself, as "page-%03d.png" or "page-%d.png"
    // (page-001.png, ...); "%%" is a percent sign.
    void SetOutputFile(std::string path) { OutputPath = std::move(path); }
    const std::string& GetOutputFile() const { return OutputPath; }
    // The file a PNG job writes the page to; EDeviceError when the output file's name
    // cannot place a page number.
    std::string PageFileName(int page) const;

    // EDeviceError when the job cannot start: one is running, the file cannot be made, or a
    // page at this resolution is larger than an image may be.
    void BeginDoc();
    // A PNG page that cannot be written fails the job when it ends; the pages after it are
    // still written.
    void NewPage();
    // Completes the output; EDeviceError, naming the first page or file that could not be
    // written, when it could not. The job is over either way.
    void EndDoc();
    void Abort();
    bool GetPrinting() const { return Printing; }
    int GetPageNumber() const { return PageNumber; }

    // Valid at any time; before a job it only answers for the resolution and page area.
    TCanvas& GetCanvas() { return Canvas; }

private:
    // Writes the page in hand to its PNG file; EDeviceError when it cannot.
    void FinishPngPage();
    void UpdateIdle();
    void Reset();

    TCanvas Canvas;
    TNullDevice Idle;
    std::unique_ptr<TCairoDevice> Page;
    std::unique_ptr<TOutputFile> Pdf;
    std::string OutputPath = "printer.pdf";
    std::string PendingError;
    int ResolutionX = 600;
    int ResolutionY = 600;
    double PaperWidth = 8.5;
    double PaperHeight = 11.0;
    bool Printing = false;
    bool ToPdf = true;
    int PageNumber = 0;
};

// The printer components print to: this thread's own while a TThreadPrinter is in force,
// else the one of the process.
TPrinter& Printer();

// For its lifetime Printer() on the calling thread is the given one, so threads can run
// print jobs side by side, each with its own printer.
class TThreadPrinter {
public:
    explicit TThreadPrinter(TPrinter& printer);
    ~TThreadPrinter();
    TThreadPrinter(const TThreadPrinter&) = delete;
    TThreadPrinter& operator=(const TThreadPrinter&) = delete;

private:
    TPrinter* Previous;
};

}  // namespace barcd
