#include "platform/report/QRPrinter.h"

#include <filesystem>

#include "platform/core/Rounding.h"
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
    try {
        Host.EndDoc();
    } catch (const EDeviceError& e) {
        RemovePagesWritten();
        throw EReportError(e.what());
    }
    PagesWritten = 0;
}

void TQRPrinter::Abort() {
    const bool wasPrinting = Host.GetPrinting();
    Host.Abort();  // an unfinished PDF is removed with its temporary file
    if (wasPrinting) RemovePagesWritten();
}

void TQRPrinter::RemovePagesWritten() {
    const std::string& out = Host.GetOutputFile();
    if (out.size() < 4 || out.compare(out.size() - 4, 4, ".png") != 0) return;
    // Only the pages already finished: the one in hand was never written, and a file of its
    // name is not this job's.
    for (int page = 1; page <= PagesWritten; ++page) {
        const std::string name = Host.PageFileName(page);
        std::error_code ignored;
        if (!name.empty()) std::filesystem::remove(name, ignored);
    }
    PagesWritten = 0;
}

}  // namespace barcd
