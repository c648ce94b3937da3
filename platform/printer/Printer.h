#pragma once
// The printer: a print job writes its pages to a PDF file (vector, at the printer's
// resolution) or to PNG files, one per page, or prints them on a print queue (CUPS or IPP).
#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DeviceError.h"
#include "platform/graphics/NullDevice.h"
#include "platform/core/Api.h"

namespace barcd {

class TCairoDevice;
class TOutputFile;
struct TPrinterCapabilities;
struct TPrinterMedia;
struct TJobStatus;

class BARCD_API TPrinter {
public:
    TPrinter();
    ~TPrinter();

    // Pixels per inch; settable while no job runs (some printers differ across and down). On
    // a print queue only what the printer prints at: EPrinterError naming those.
    int GetResolutionX() const { return ResolutionX; }
    int GetResolutionY() const { return ResolutionY; }
    void SetResolution(int ppi) { SetResolution(ppi, ppi); }
    void SetResolution(int ppiX, int ppiY);
    // Paper size in inches (default US Letter, 8.5 x 11). On a print queue the paper is a
    // media the printer has: this picks the media of that size, unless SetMedia chose one; a
    // size it has none of keeps the job from beginning.
    void SetPaperSize(double widthInches, double heightInches);
    int GetPageWidth() const;   // pixels at the resolution
    int GetPageHeight() const;  // pixels at the resolution

    // Where the next job goes: "name.pdf" for one PDF, "name.png" for name-1.png, name-2.png...
    // (a job of 10 pages or more ends with them named to the width of its count: name-01.png
    // ... name-16.png). A PNG name may place the page number itself, as "page-%03d.png" or
    // "page-%d.png" (page-001.png, ...); "%%" is a percent sign.
    void SetOutputFile(std::string path) { OutputPath = std::move(path); }
    const std::string& GetOutputFile() const { return OutputPath; }
    // The file a PNG job writes the page to, or with pages, the count of a finished job's,
    // the name it ends with; EDeviceError when the output file's name cannot place a page
    // number.
    std::string PageFileName(int page, int pages = 0) const;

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

    // A print queue instead of files: a CUPS destination by name ("name" or
    // "name/instance"), or a printer's IPP address (ipp://host:631/ipp/print, ipps://...).
    // The printer is asked once what it takes; its default resolution and media make the page
    // until others are chosen. Empty goes back to files. EPrinterError when the printer cannot
    // be reached or asked; nothing changes while a job runs. A job on a queue is created by
    // BeginDoc and sent by EndDoc, which waits until the printer has printed it; there, and
    // for a printer that takes neither PDF nor PWG raster, failures are EPrinterError.
    void SetPrinterName(const std::string& destination);
    const std::string& GetPrinterName() const;
    // What the queue said of itself; null while the printer writes files.
    const TPrinterCapabilities* GetCapabilities() const;
    // A media of the queue by name (TPrinterCapabilities::FindMedia): the paper is then its
    // size. EPrinterError naming the media the printer has.
    void SetMedia(const std::string& name);
    // The queue's media the next job prints on; null for files or a size the printer lacks.
    const TPrinterMedia* GetMedia() const;
    // Copies of each page on a queue; EPrinterError naming what the printer takes.
    void SetCopies(int copies);
    int GetCopies() const;
    // The job's name on the printer ("untitled" when empty).
    void SetTitle(std::string title) { Title = std::move(title); }
    const std::string& GetTitle() const { return Title; }
    // The part of the page the printer prints on, in page pixels: the media's margins left
    // out on a queue, the whole page for files.
    TRect GetPrintableArea() const;
    // How the last job on a queue ended (completed), with the printer's state; null before.
    const TJobStatus* GetLastJob() const;

private:
    struct TQueueState;
    struct TQueueStateDeleter {
        void operator()(TQueueState* state) const;
    };
    BARCD_LOCAL void SetQueueResolution(int ppiX, int ppiY);
    BARCD_LOCAL void SetQueuePaper(double widthInches, double heightInches);
    BARCD_LOCAL void BeginQueueDoc();
    BARCD_LOCAL void NewQueuePage();
    BARCD_LOCAL void ResetQueueJob();
    BARCD_LOCAL void EndQueueDoc();

    // Writes the page in hand to its PNG file; EDeviceError when it cannot.
    BARCD_LOCAL void FinishPngPage();
    BARCD_LOCAL void UpdateIdle();
    BARCD_LOCAL void Reset();

    TCanvas Canvas;
    TNullDevice Idle;
    std::unique_ptr<TCairoDevice> Page;
    std::unique_ptr<TOutputFile> Pdf;
    std::unique_ptr<TQueueState, TQueueStateDeleter> Queue;
    std::string Title;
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
BARCD_API TPrinter& Printer();

// For its lifetime Printer() on the calling thread is the given one, so threads can run
// print jobs side by side, each with its own printer.
class BARCD_API TThreadPrinter {
public:
    explicit TThreadPrinter(TPrinter& printer);
    ~TThreadPrinter();
    TThreadPrinter(const TThreadPrinter&) = delete;
    TThreadPrinter& operator=(const TThreadPrinter&) = delete;

private:
    TPrinter* Previous;
};

}  // namespace barcd
