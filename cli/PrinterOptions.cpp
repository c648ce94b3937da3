/*
 * Takes a command from its printer options to a finished print job. The options stay text after
 * parsing, an empty one meaning not given; Check tests them, and Apply puts them on a TPrinter.
 * After Apply a caller can settle the sheet's media and read the resolution to draw at, then
 * PrintDrawing sends one page and PrintedLine tells what became of the job. Misused options throw
 * EUsage, a printer that cannot do what is asked EPrinterError.
 */
#include "cli/PrinterOptions.h"

#include <cmath>
#include <cstdio>

#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/printer/PrintQueue.h"
#include "platform/printer/PrinterInfo.h"

namespace barcd::cli {

namespace {

constexpr int MaxCopies = 9999;
constexpr double MillimetresPerInch = 25.4;
// A sheet is on a media when their sizes differ by no more than this (mm).
constexpr double SameSize = 0.5;

// Millimetres takes hundredths, so 101.6 goes in as 10160; rounding keeps a product just below the
// whole number from losing a hundredth.
std::string Size(double widthMM, double lengthMM) {
    return Millimetres(static_cast<int>(std::lround(widthMM * 100))) + " x " +
           Millimetres(static_cast<int>(std::lround(lengthMM * 100))) + " mm";
}

}  // namespace

// The parser keeps references to these members, so the struct must stay in place until the command
// line is parsed.
void TPrinterOptions::AddTo(CLI::App& command) {
    PrinterOpt = command.add_option(
        "--printer", Printer,
        "Print on this printer instead of writing a file: a CUPS printer's name or an IPP "
        "address (ipp://host:631/ipp/print, ipps://...); see barcd printers");
    command.add_option("--copies", CopiesText, "With --printer: copies of the job (1 unless given)");
    command.add_option("--media", Media,
                       "With --printer: the printer's media to print on, by its name "
                       "(iso_a4_210x297mm, A4, letter, 4x6; see barcd printers --printer)");
    command.add_option("--printer-dpi", DpiText,
                       "With --printer: one of the printer's resolutions (its default unless "
                       "given)");
}

void TPrinterOptions::Check() const {
    if (!Given()) {
        for (const auto& [option, text] : {std::pair{"--copies", &CopiesText},
                                           std::pair{"--media", &Media},
                                           std::pair{"--printer-dpi", &DpiText}})
            if (!text->empty())
                throw EUsage(std::string(option) + " is for printing with --printer");
        return;
    }
    // Called for the exception alone; Apply converts the same text again with the same limits.
    if (!CopiesText.empty()) IntegerOption("--copies", CopiesText, 1, MaxCopies);
    if (!DpiText.empty()) IntegerOption("--printer-dpi", DpiText, 1, 4800);
}

void TPrinterOptions::Refuse(const std::string& option, bool given, const std::string& why) const {
    if (Given() && given) throw EUsage(option + " and --printer: " + why);
}

void TPrinterOptions::Apply(TPrinter& printer, const std::string& title) const {
    Check();
    printer.SetPrinterName(Printer);
    // Needs the name set above. Format and RasterType throw EPrinterError when there is nothing to
    // send the printer; RasterType's answer is dropped, the call is the test.
    const TPrinterCapabilities& caps = *printer.GetCapabilities();
    // Refused here, before a record is read or a page drawn.
    if (caps.Format() == TDocumentFormat::PwgRaster) caps.RasterType();
    if (!Media.empty()) printer.SetMedia(Media);
    if (!DpiText.empty())
        printer.SetResolution(static_cast<int>(IntegerOption("--printer-dpi", DpiText, 1, 4800)));
    if (!CopiesText.empty())
        printer.SetCopies(static_cast<int>(IntegerOption("--copies", CopiesText, 1, MaxCopies)));
    printer.SetTitle(title);
}

// One number can stand for both directions only when they agree: at 600 x 300 dpi a drawing made
// at 600 would come out twice as tall.
int PrinterDpi(const TPrinter& printer) {
    if (printer.GetResolutionX() != printer.GetResolutionY())
        throw EPrinterError("the printer " + printer.GetPrinterName() + " prints at " +
                            TPrinterResolution{printer.GetResolutionX(), printer.GetResolutionY()}
                                .Text() +
                            ": choose one the same across and down with --printer-dpi");
    return printer.GetResolutionX();
}

void PrintDrawing(const TDrawing& drawing, TPrinter& printer) {
    const TRect area = printer.GetPrintableArea();
    const TRect crop = drawing.Crop;
    const int dpi = printer.GetResolutionX();
    // Tested before BeginDoc, so a symbol too large starts no job; one exactly as large as the
    // area passes.
    if (crop.Width() > area.Width() || crop.Height() > area.Height()) {
        auto inches = [dpi](std::int64_t w, std::int64_t h) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f x %.2f in", static_cast<double>(w) / dpi,
                          static_cast<double>(h) / dpi);
            return std::string(text);
        };
        const TPrinterMedia* media = printer.GetMedia();
        throw EPrinterError("the symbol is " + inches(crop.Width(), crop.Height()) +
                            ", larger than what the printer " + printer.GetPrinterName() +
                            " prints on " + (media ? media->Name : std::string("its paper")) +
                            " (" + inches(area.Width(), area.Height()) + ")");
    }
    // With an area 2400 wide starting at 50 and a crop 600 wide, left is 50 + 900 = 950.
    const int left = area.Left + static_cast<int>((area.Width() - crop.Width()) / 2);
    const int top = area.Top + static_cast<int>((area.Height() - crop.Height()) / 2);
    printer.BeginDoc();
    try {
        TCanvasDevice& page = *printer.GetCanvas().GetDevice();
        if (drawing.FillBackground) {
            TCanvas canvas(&page);
            // Pen and brush share the colour, so the rectangle has no outline of another colour.
            // It is painted before the replay, which it would otherwise cover.
            canvas.Pen.Color = drawing.Background;
            canvas.Brush.Color = drawing.Background;
            canvas.Rectangle(left, top, left + static_cast<int>(crop.Width()),
                             top + static_cast<int>(crop.Height()));
        }
        // The shift puts the crop's corner at left, top: with left 950 and crop.Left 20 the
        // recording moves by 930.
        drawing.Recording->ReplayOn(page, left - crop.Left, top - crop.Top);
        printer.EndDoc();
    } catch (...) {
        // Covers EndDoc as well: whatever throws after BeginDoc aborts the job before the caller
        // sees the exception.
        printer.Abort();
        throw;
    }
}

std::string PrintedLine(const TPrinter& printer) {
    const TJobStatus* job = printer.GetLastJob();
    if (!job) return printer.GetPrinterName() + ": nothing printed";
    return printer.GetPrinterName() + ": job " + std::to_string(job->Id) + " " + job->State;
}

std::string OtherMedia(const TPrinter& printer, double widthMM, double lengthMM) {
    const TPrinterMedia* media = printer.GetMedia();
    // Media sizes are in hundredths of a millimetre: 10160 is 101.6. Width is compared with width,
    // so the same paper turned round counts as different. With no media on the printer the answer
    // is empty too.
    if (!media || (std::fabs(media->Width / 100.0 - widthMM) <= SameSize &&
                   std::fabs(media->Length / 100.0 - lengthMM) <= SameSize))
        return {};
    return "its paper is " + Size(widthMM, lengthMM) + ", --media " + media->Name + " is " +
           media->SizeText();
}

void UseSheetMedia(TPrinter& printer, const TPrinterOptions& options, const std::string& sheet,
                   double widthMM, double lengthMM) {
    // Media named by the user is checked and not replaced; this relies on Apply having set it on
    // the printer.
    if (!options.Media.empty()) {
        const std::string other = OtherMedia(printer, widthMM, lengthMM);
        if (!other.empty())
            throw EPrinterError("the sheet " + sheet + " is not on the media: " + other);
        return;
    }
    const std::string paper = Size(widthMM, lengthMM);
    // Takes inches: 101.6 mm becomes 4. A null media afterwards means that none matched.
    printer.SetPaperSize(widthMM / MillimetresPerInch, lengthMM / MillimetresPerInch);
    if (!printer.GetMedia())
        throw EPrinterError("the printer " + printer.GetPrinterName() + " has no media for the sheet " +
                            sheet + " (" + paper + "); it has " +
                            printer.GetCapabilities()->MediaNames() +
                            ": choose one with --media, and a sheet on it");
}

}  // namespace barcd::cli
