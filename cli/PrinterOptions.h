#pragma once
// --printer NAME|URI with --copies, --media and --printer-dpi: a command prints on a print
// queue (a CUPS destination or an IPP address) instead of writing a file.
#include <string>

#include <CLI/CLI.hpp>

#include "render/Drawing.h"
#include "platform/printer/Printer.h"

namespace barcd::cli {

struct TPrinterOptions {
    std::string Printer;
    std::string CopiesText;
    std::string Media;
    std::string DpiText;
    CLI::Option* PrinterOpt = nullptr;

    void AddTo(CLI::App& command);
    bool Given() const { return !Printer.empty(); }
    // EUsage for --copies, --media or --printer-dpi without --printer, and for numbers that
    // are none.
    void Check() const;
    // EUsage for an option of files given with --printer, saying why it does not apply.
    void Refuse(const std::string& option, bool given, const std::string& why) const;
    // Chooses the queue on the printer, then the media, resolution and copies asked for, and
    // names the job. EPrinterError when the printer cannot be reached, takes neither format
    // barcd sends, or lacks what is asked: all before anything is drawn.
    void Apply(TPrinter& printer, const std::string& title) const;
};

// The printer's resolution, the same across and down, for a drawing at true size on it;
// EPrinterError when the printer's differ.
int PrinterDpi(const TPrinter& printer);

// One page holding the drawing, at its size, centred in the printable area: the drawing must
// have been made at the printer's resolution. EPrinterError when it is larger than that area,
// or the job fails.
void PrintDrawing(const TDrawing& drawing, TPrinter& printer);

// "ipp://host/ipp/print: job 12 completed" for the job the printer last printed.
std::string PrintedLine(const TPrinter& printer);

// How paper of that size (millimetres) differs from the printer's media ("its paper is ...,
// --media ... is ..."); empty when it is that size.
std::string OtherMedia(const TPrinter& printer, double widthMM, double lengthMM);

// Puts a sheet of labels on the printer's media of its paper's size (millimetres), which
// must be the media chosen with --media, if one was: EPrinterError naming both otherwise.
void UseSheetMedia(TPrinter& printer, const TPrinterOptions& options, const std::string& sheet,
                   double widthMM, double lengthMM);

}  // namespace barcd::cli
