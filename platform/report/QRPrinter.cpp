#include "platform/report/QRPrinter.h"

#include <filesystem>

#include "platform/core/Rounding.h"
#include "platform/graphics/OutputFile.h"
#include "platform/report/QuickRep.h"

namespace barcd {

int TQRPrinter::XPos(long double Value) const {
    return RoundToInt(UnitsToInches(Value, Report.GetUnits()) * Host.GetResolutionX());
}

int TQRPrinter::YPos(long double Value) const {
    return RoundToInt(UnitsToInches(Value, Report.GetUnits()) * Host.GetResolutionY());
}

void TQRPrinter::BeginDoc() {
    const TQRPage& page = Report.GetPage();
    Host.SetPaperSize(static_cast<double>(page.PaperWidthMM() / MillimetresPerInch),
                      static_cast<double>(page.PaperLengthMM() / MillimetresPerInch));
    PagesWritten = 0;
    // The job is the report's: its failures are the report's own.
    try {
        Host.BeginDoc();
    } catch (const EDeviceError& e) {
        throw EReportError(e.what());
    }
    PaintPaper();
}

void TQRPrinter::NewPage() {
    if (!Host.GetPrinting()) return;
    ExpectPage();
    Host.NewPage();
    ++PagesWritten;
    PaintPaper();
}

void TQRPrinter::PaintPaper() {
    // Every page of a report is a sheet, also one on which nothing else prints: a PDF
    // leaves out a last page that nothing was drawn on.
    TCanvas paper(Host.GetCanvas().GetDevice());
    paper.Pen.Color = clWhite;
    paper.Brush.Color = clWhite;
    paper.Rectangle(0, 0, Host.GetPageWidth(), Host.GetPageHeight());
}

void TQRPrinter::EndDoc() {
    if (Host.GetPrinting()) ExpectPage();
    try {
        Host.EndDoc();
    } catch (const EDeviceError& e) {
        RemovePagesWritten();
        throw EReportError(e.what());
    }
    KeepPagesWritten();
}

void TQRPrinter::Abort() {
    const bool wasPrinting = Host.GetPrinting();
    Host.Abort();  // an unfinished PDF is removed with its temporary file
    if (wasPrinting) RemovePagesWritten();
}

void TQRPrinter::ExpectPage() {
    // Before the page is written, so that no signal can fall between its writing and this.
    if (IsPngJob()) PageEntries.push_back(RemoveIfInterrupted(Host.PageFileName(PagesWritten + 1)));
}

bool TQRPrinter::IsPngJob() const {
    const std::string& out = Host.GetOutputFile();
    return out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0;
}

void TQRPrinter::RemovePagesWritten() {
    // Only the pages already finished: the one in hand was never written, and a file of its
    // name is not this job's.
    if (IsPngJob())
        for (int page = 1; page <= PagesWritten; ++page) {
            const std::string name = Host.PageFileName(page);
            std::error_code ignored;
            if (!name.empty()) std::filesystem::remove(name, ignored);
        }
    KeepPagesWritten();
}

void TQRPrinter::KeepPagesWritten() {
    for (const int entry : PageEntries) KeepIfInterrupted(entry);
    PageEntries.clear();
    PagesWritten = 0;
}

}  // namespace barcd
