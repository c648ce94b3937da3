// The printer on a print queue: the page follows the printer's media and resolution, and a
// job goes to the printer instead of a file.
#include <algorithm>

#include "platform/core/Rounding.h"
#include "platform/graphics/DeviceError.h"
#include "platform/printer/PrintJob.h"
#include "platform/printer/Printer.h"

namespace barcd {

namespace {

constexpr double MillimetresPerInch = 25.4;

// IPP lengths are hundredths of a millimetre, 2540 to the inch: a margin of 635 at 300 dpi is 75
// pixels.
int Pixels(int hundredthsOfMM, int ppi) {
    return RoundToInt(hundredthsOfMM / 2540.0 * ppi);
}

}  // namespace

// What TPrinter keeps only while a queue is chosen; a null Queue pointer in TPrinter means there
// is none. Job is built on the Queue member and declared after it, so it is destroyed first.
struct TPrinter::TQueueState {
    explicit TQueueState(const std::string& destination) : Queue(destination) {}
    TPrintQueue Queue;
    std::string Media;        // the media the job prints on; empty for a size it has none of
    bool MediaChosen = false;  // by name, rather than by the paper's size
    std::string PaperProblem;  // why a job cannot begin on the paper asked for
    int Copies = 1;
    std::unique_ptr<TQueueJob> Job;
    std::unique_ptr<TJobStatus> LastJob;

    const TPrinterCapabilities& Caps() const { return Queue.Capabilities(); }
};

// Defined below the struct because delete needs the complete type to run its destructor.
void TPrinter::TQueueStateDeleter::operator()(TQueueState* state) const { delete state; }

void TPrinter::SetPrinterName(const std::string& destination) {
    // The queue cannot change under a running job, so the call is then ignored.
    if (Printing) return;
    if (destination.empty()) {
        Queue.reset();
        return;
    }
    // The new state is built aside and moved in only once the printer's answers are read, so an
    // exception on the way leaves the former queue and resolution in place.
    std::unique_ptr<TQueueState, TQueueStateDeleter> queue(new TQueueState(destination));
    const TPrinterCapabilities& caps = queue->Caps();
    TPrinterResolution resolution{ResolutionX, ResolutionY};
    try {
        resolution = caps.DefaultResolutionFor(caps.Format());
    } catch (const EPrinterError&) {
        // Neither format: the job will not begin, and says why; the printer may still be asked.
    }
    // Moving the pointer does not move the state it owns, so caps stays valid below.
    Queue = std::move(queue);
    ResolutionX = resolution.X;
    ResolutionY = resolution.Y;
    // MediaChosen stays false here: the default media gives way to a paper size set later, while
    // one picked by SetMedia does not.
    if (const TPrinterMedia* media = caps.DefaultMediaSize()) {
        Queue->Media = media->Name;
        PaperWidth = media->WidthInches();
        PaperHeight = media->LengthInches();
    }
    UpdateIdle();
}

const std::string& TPrinter::GetPrinterName() const {
    static const std::string none;
    return Queue ? Queue->Queue.Destination() : none;
}

const TPrinterCapabilities* TPrinter::GetCapabilities() const {
    return Queue ? &Queue->Caps() : nullptr;
}

void TPrinter::SetMedia(const std::string& name) {
    if (!Queue || Printing) return;
    const TPrinterMedia* media = Queue->Caps().FindMedia(name);
    if (!media)
        throw EPrinterError("the printer " + GetPrinterName() + " has no media " + name +
                            " (it has " + Queue->Caps().MediaNames() + ")");
    // The printer's own name is kept, not the one passed in: "A4" becomes "iso_a4_210x297mm",
    // which GetMedia can then find by exact comparison.
    Queue->Media = media->Name;
    Queue->MediaChosen = true;
    Queue->PaperProblem.clear();
    PaperWidth = media->WidthInches();
    PaperHeight = media->LengthInches();
    UpdateIdle();
}

const TPrinterMedia* TPrinter::GetMedia() const {
    if (!Queue) return nullptr;
    // Null here means that the job's paper is none of the printer's media; GetPrintableArea then
    // gives the whole page, and BeginQueueDoc describes a custom size.
    for (const TPrinterMedia& m : Queue->Caps().Media)
        if (m.Name == Queue->Media) return &m;
    return nullptr;
}

void TPrinter::SetCopies(int copies) {
    if (!Queue || Printing) return;
    const TPrinterCapabilities& caps = Queue->Caps();
    // Both ends of the range are allowed, and a refused count leaves the former one standing.
    if (copies < caps.CopiesMin || copies > caps.CopiesMax)
        throw EPrinterError(
            "the printer " + GetPrinterName() + " prints " +
            (caps.CopiesMin == caps.CopiesMax
                 ? std::to_string(caps.CopiesMin) + (caps.CopiesMin == 1 ? " copy" : " copies")
                 : std::to_string(caps.CopiesMin) + " to " + std::to_string(caps.CopiesMax) +
                       " copies") +
            " of a job, not " + std::to_string(copies));
    Queue->Copies = copies;
}

int TPrinter::GetCopies() const { return Queue ? Queue->Copies : 1; }

TRect TPrinter::GetPrintableArea() const {
    const TRect page{0, 0, GetPageWidth(), GetPageHeight()};
    const TPrinterMedia* media = GetMedia();
    if (!media) return page;
    // Left and right margins scale with the X resolution, top and bottom with Y, which may differ.
    // A margin of 423 at 600 dpi takes 100 pixels off its side.
    return {Pixels(media->Left, ResolutionX), Pixels(media->Top, ResolutionY),
            page.Right - Pixels(media->Right, ResolutionX),
            page.Bottom - Pixels(media->Bottom, ResolutionY)};
}

const TJobStatus* TPrinter::GetLastJob() const {
    return Queue ? Queue->LastJob.get() : nullptr;
}

void TPrinter::SetQueueResolution(int ppiX, int ppiY) {
    // Only checks, and stores nothing. Format throws first when the printer takes neither format;
    // a printer that names no resolutions lets any through. The caller must have a queue chosen.
    const TPrinterCapabilities& caps = Queue->Caps();
    const std::vector<TPrinterResolution>& choices = caps.ResolutionsFor(caps.Format());
    if (!choices.empty() &&
        std::find(choices.begin(), choices.end(), TPrinterResolution{ppiX, ppiY}) == choices.end())
        throw EPrinterError("the printer " + GetPrinterName() + " does not print at " +
                            TPrinterResolution{ppiX, ppiY}.Text() + " (it prints at " +
                            ResolutionNames(choices) + ")");
}

void TPrinter::SetQueuePaper(double widthInches, double heightInches) {
    // A media chosen by name outranks the paper size, so the size asked for is then dropped.
    if (Queue->MediaChosen) return;
    const double widthMM = widthInches * MillimetresPerInch;
    const double lengthMM = heightInches * MillimetresPerInch;
    // The size is kept even when no media has it, so the page can still be laid out; the problem
    // is noted below and thrown only by BeginQueueDoc.
    PaperWidth = widthInches;
    PaperHeight = heightInches;
    if (const TPrinterMedia* media = Queue->Caps().MediaOfSize(widthMM, lengthMM)) {
        Queue->Media = media->Name;
        Queue->PaperProblem.clear();
        // The media's exact size replaces the one asked for: 8.27 x 11.69 in is 210.06 x 296.93
        // mm, close enough to A4, and the width becomes 21000 / 2540 = 8.2677 in.
        PaperWidth = media->WidthInches();
        PaperHeight = media->LengthInches();
    } else {
        TPrinterMedia asked;
        asked.Width = RoundToInt(widthMM * 100);
        asked.Length = RoundToInt(lengthMM * 100);
        Queue->Media.clear();
        Queue->PaperProblem = "the printer " + GetPrinterName() + " has no media of " +
                              asked.SizeText() + " (it has " + Queue->Caps().MediaNames() + ")";
    }
    UpdateIdle();
}

void TPrinter::BeginQueueDoc() {
    // The checks come before anything is created, so a refused job leaves Printing and the canvas
    // as they were.
    if (!Queue->PaperProblem.empty()) throw EPrinterError(Queue->PaperProblem);
    const TPrinterCapabilities& caps = Queue->Caps();
    TQueueDocument document;
    document.Format = caps.Format();
    document.Resolution = {ResolutionX, ResolutionY};
    // Checked again here because SetPrinterName keeps the earlier resolution when the printer
    // takes neither format.
    SetQueueResolution(ResolutionX, ResolutionY);
    document.Width = GetPageWidth();
    document.Height = GetPageHeight();
    if (const TPrinterMedia* media = GetMedia()) {
        document.Media = *media;
    } else {
        document.Media.Name = "custom";
        document.Media.Width = RoundToInt(PaperWidth * 2540);
        document.Media.Length = RoundToInt(PaperHeight * 2540);
    }
    TJobTicket ticket;
    ticket.Name = Title;
    ticket.Copies = Queue->Copies;
    // Media and resolution go on the ticket only when the printer itself named them; otherwise
    // they are left unset.
    if (GetMedia()) ticket.Media = Queue->Media;
    if (!caps.Resolutions.empty()) ticket.Resolution = document.Resolution;
    // Raster pages are sent in black or grey only, so monochrome is asked for, provided the
    // printer lists that mode.
    if (document.Format == TDocumentFormat::PwgRaster &&
        std::find(caps.ColorModes.begin(), caps.ColorModes.end(), "monochrome") !=
            caps.ColorModes.end())
        ticket.ColorMode = "monochrome";
    // Cleared before the new job starts, so that a failed start does not leave the previous job's
    // status showing.
    Queue->LastJob.reset();
    try {
        Queue->Job = std::make_unique<TQueueJob>(Queue->Queue, ticket, document);
    } catch (const EDeviceError& e) {
        throw EPrinterError("cannot print on " + GetPrinterName() + ": " + e.what());
    }
    // The canvas now draws on a page owned by Job, so Job must live as long as the canvas uses
    // that device.
    Canvas.SetDevice(&Queue->Job->Page());
    Printing = true;
    PageNumber = 1;
}

void TPrinter::NewQueuePage() { Queue->Job->NewPage(); }

void TPrinter::ResetQueueJob() { Queue->Job.reset(); }

void TPrinter::EndQueueDoc() {
    // The job is taken out before Reset, so nothing done there to Queue->Job can destroy it before
    // Finish. Should Finish throw, the printer has already been reset and LastJob stays null.
    std::unique_ptr<TQueueJob> job = std::move(Queue->Job);
    Reset();
    Queue->LastJob = std::make_unique<TJobStatus>(job->Finish());
}

}  // namespace barcd
