#pragma once
// TQRPrinter: the printer of one report. Converts report units to printer pixels and prints
// the pages through a host printer of its own (not the process's), so reports can run on
// several threads at once.
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/printer/Printer.h"
#include "platform/core/Api.h"

namespace barcd {

class TQuickRep;

class BARCD_API TQRPrinter {
public:
    explicit TQRPrinter(const TQuickRep& report) : Report(report) {}
    TQRPrinter(const TQRPrinter&) = delete;
    TQRPrinter& operator=(const TQRPrinter&) = delete;
    ~TQRPrinter() { KeepPagesWritten(); }

    // A position in report units, from the paper's left (top) edge, to the nearest printer
    // pixel (halves to even). A length on paper is the difference of its two converted edges.
    int XPos(long double Value) const;
    int YPos(long double Value) const;

    // The canvas the pages are drawn on, at the printer's resolution in each direction. It
    // answers GetDeviceCaps before and during a job.
    TCanvas& GetCanvas() { return Host.GetCanvas(); }
    TPrinter& GetPrinter() { return Host; }
    int GetResolutionX() const { return Host.GetResolutionX(); }
    int GetResolutionY() const { return Host.GetResolutionY(); }
    void SetResolution(int ppi) { Host.SetResolution(ppi); }
    void SetResolution(int ppiX, int ppiY) { Host.SetResolution(ppiX, ppiY); }

    // "name.pdf" for one vector PDF; "name.png" or "page-%03d.png" for a PNG per page.
    void SetOutputFile(std::string path) { Host.SetOutputFile(std::move(path)); }
    const std::string& GetOutputFile() const { return Host.GetOutputFile(); }

    // A job on the report's paper. EReportError when it cannot start or be written; a job
    // that fails or is aborted leaves no PDF and none of its PNG pages behind, nor one that
    // SIGINT or SIGTERM interrupts (its pages are among the unfinished outputs until it ends).
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool GetPrinting() const { return Host.GetPrinting(); }
    int GetPageNumber() const { return Host.GetPageNumber(); }

private:
    BARCD_LOCAL bool IsPngJob() const;
    BARCD_LOCAL void ExpectPage();
    BARCD_LOCAL void RemovePagesWritten();
    BARCD_LOCAL void KeepPagesWritten();
    BARCD_LOCAL void PaintPaper();

    const TQuickRep& Report;
    TPrinter Host;
    int PagesWritten = 0;  // PNG pages of this job already on disk
    std::vector<int> PageEntries;  // those pages among the unfinished outputs
};

}  // namespace barcd
