/*
 * Runs a print job by pointing one canvas at different devices: an idle one that only knows
 * resolution and page area, or, while a file job runs, a PDF or image device. BeginDoc builds the
 * device, NewPage moves it on, and EndDoc completes the output and then goes through Reset, which
 * puts the idle device back. When a queue is set, the job steps are handed to its own functions
 * instead. Resolution and paper stay fixed while a job runs, because the page device is sized from
 * them once. Printer() picks the thread's override before the shared printer.
 */
#include "platform/printer/Printer.h"

#include <cmath>
#include <filesystem>

#include "platform/core/Rounding.h"

#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/VectorDevice.h"
#include "platform/graphics/OutputFile.h"

namespace barcd {

namespace {
// The size test comes first so that the subtraction cannot wrap when s is shorter than tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// Idle is built before the resolution and paper members, which are declared after it, so it starts
// with placeholder values and gets the real ones in the body.
TPrinter::TPrinter() : Idle(600, 600, {}) {
    UpdateIdle();
    Canvas.SetDevice(&Idle);
}

void TPrinter::UpdateIdle() {
    Idle.Set(ResolutionX, ResolutionY, {0, 0, GetPageWidth(), GetPageHeight()});
}

TPrinter::~TPrinter() { Abort(); }

// The queue is asked first: if it throws, the stored resolution is still the old one.
void TPrinter::SetResolution(int ppiX, int ppiY) {
    if (Printing || ppiX <= 0 || ppiY <= 0) return;
    if (Queue) SetQueueResolution(ppiX, ppiY);
    ResolutionX = ppiX;
    ResolutionY = ppiY;
    UpdateIdle();
}

void TPrinter::SetPaperSize(double widthInches, double heightInches) {
    // "Not above 0" also refuses NaN.
    if (Printing || !(widthInches > 0) || !(heightInches > 0) || !std::isfinite(widthInches) ||
        !std::isfinite(heightInches))
        return;
    if (Queue) return SetQueuePaper(widthInches, heightInches);
    PaperWidth = widthInches;
    PaperHeight = heightInches;
    UpdateIdle();
}

// At the defaults 8.5 x 600 gives 5100 pixels across and 11 x 600 gives 6600 down.
int TPrinter::GetPageWidth() const { return RoundToInt(PaperWidth * ResolutionX); }
int TPrinter::GetPageHeight() const { return RoundToInt(PaperHeight * ResolutionY); }

namespace {

// At a PNG job's end: its pages, written as the job went, before their count was known,
// renamed to the width of that count: name-1 ... name-16 become name-01 ... name-16, which
// sort as they print.
void NumberPagesToTheirCount(const TPrinter& printer, int pages) {
    // The names agree when the count has one digit or the path places the number itself, so there
    // is nothing to rename.
    if (printer.PageFileName(1) == printer.PageFileName(1, pages)) return;
    for (int page = 1; page <= pages; ++page) {
        std::error_code ec;
        std::filesystem::rename(printer.PageFileName(page), printer.PageFileName(page, pages), ec);
        if (!ec) continue;
        // The message is copied now because the removals below reuse ec.
        const std::string why = ec.message();
        for (int done = 1; done < page; ++done)
            std::filesystem::remove(printer.PageFileName(done, pages), ec);
        throw EDeviceError("cannot name the page " + printer.PageFileName(page, pages) + ": " + why);
    }
}

}  // namespace

// With "page-%03d.png" and page 7, zeros is set, width is 3 and "7" is padded to "007". Without a
// field the number goes before the four characters of ".png", padded to the digits of pages: page
// 3 of 16 gives "-03", and pages of 0 pads nothing.
std::string TPrinter::PageFileName(int page, int pages) const {
    // The name is read here, never handed to printf: only "%d", "%0Nd", "%Nd" and "%%".
    std::string name;
    int fields = 0;
    for (std::size_t i = 0; i < OutputPath.size(); ++i) {
        if (OutputPath[i] != '%') {
            name += OutputPath[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < OutputPath.size() && OutputPath[j] == '%') {
            name += '%';
            i = j;
            continue;
        }
        const bool zeros = j < OutputPath.size() && OutputPath[j] == '0';
        if (zeros) ++j;
        int width = 0;
        // Stopping once width reaches 100 keeps a long run of digits from overflowing the int;
        // anything above 9 is refused below anyway.
        while (j < OutputPath.size() && OutputPath[j] >= '0' && OutputPath[j] <= '9' && width < 100)
            width = width * 10 + (OutputPath[j++] - '0');
        if (j >= OutputPath.size() || OutputPath[j] != 'd' || width > 9 || ++fields > 1)
            throw EDeviceError(OutputPath + ": a page file name takes one page number as %d or "
                                            "%03d (and %% for a percent sign)");
        std::string number = std::to_string(page);
        if (number.size() < static_cast<std::size_t>(width))
            number.insert(0, static_cast<std::size_t>(width) - number.size(), zeros ? '0' : ' ');
        name += number;
        i = j;
    }
    if (fields == 1) return name;
    std::string number = std::to_string(page);
    const std::size_t width = pages > 0 ? std::to_string(pages).size() : 0;
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return OutputPath.substr(0, OutputPath.size() - 4) + "-" + number + ".png";
}

void TPrinter::BeginDoc() {
    if (Printing) throw EDeviceError("a print job is already running");
    if (Queue) return BeginQueueDoc();
    // The match is exact and case-sensitive, so a path with any other ending becomes a PDF. The
    // choice holds for the whole job, and the casts of Page in NewPage and EndDoc rely on it.
    ToPdf = !EndsWith(OutputPath, ".png");
    if (!ToPdf) PageFileName(1);  // a name that cannot hold a page number is refused now
    PendingError.clear();
    PageNumber = 1;
    try {
        if (ToPdf) {
            Pdf = TOutputFile::Open(OutputPath);
            Page = std::make_unique<TVectorDevice>(TVectorDevice::TFormat::Pdf, *Pdf,
                                                   GetPageWidth(), GetPageHeight(), ResolutionX,
                                                   ResolutionY);
        } else {
            Page = std::make_unique<TImageDevice>(GetPageWidth(), GetPageHeight(), ResolutionX,
                                                  ResolutionY);
        }
    } catch (const EDeviceError& e) {
        Page.reset();
        Pdf.reset();
        const std::string why = e.what();
        // An error that already names the path is rethrown as it is; others get the path put in
        // front.
        if (why.find(OutputPath) != std::string::npos) throw;
        throw EDeviceError("cannot print to " + OutputPath + ": " + why);
    }
    // Reached only once the device exists, so a failed start leaves the canvas on the idle device
    // and no job running.
    Canvas.SetDevice(Page.get());
    Printing = true;
}

void TPrinter::FinishPngPage() {
    static_cast<TImageDevice*>(Page.get())->SavePng(PageFileName(PageNumber));
}

void TPrinter::NewPage() {
    if (!Printing) return;
    if (Queue) {
        NewQueuePage();
    } else if (ToPdf) {
        static_cast<TVectorDevice*>(Page.get())->NewPage();
    } else {
        try {
            FinishPngPage();
        } catch (const EDeviceError& e) {
            // Only the first failure is kept, for EndDoc to report.
            if (PendingError.empty()) PendingError = e.what();
        }
        // The same image serves each PNG page, so without this the next page would still show the
        // last one's drawing.
        static_cast<TImageDevice*>(Page.get())->Clear(clWhite);
    }
    ++PageNumber;
}

void TPrinter::EndDoc() {
    if (!Printing) throw EDeviceError("no print job is running");
    if (Queue) return EndQueueDoc();
    // Starts from a failure NewPage put aside, which takes precedence over a failure of the last
    // PNG page.
    std::string why = PendingError;
    try {
        if (ToPdf) {
            try {
                static_cast<TVectorDevice*>(Page.get())->Finish();
            } catch (const EDeviceError& e) {
                why = e.what();
                if (why.find(OutputPath) == std::string::npos)
                    why = "cannot write " + OutputPath + ": " + why;
            }
            // The PDF is committed only after Finish has succeeded.
            if (why.empty()) Pdf->Commit();
        } else {
            FinishPngPage();
            // Skipped after a failed page, whose missing file could not be renamed. PageNumber is
            // by now the count of pages.
            if (why.empty()) NumberPagesToTheirCount(*this, PageNumber);
        }
    } catch (const EDeviceError& e) {
        if (why.empty()) why = e.what();
    }
    // Comes before the throw, so the job is over whether it succeeded or not.
    Reset();  // an uncommitted PDF is removed
    if (!why.empty()) throw EDeviceError(why);
}

void TPrinter::Abort() { Reset(); }

// The canvas leaves the page device before that device is destroyed, and the device goes before
// the file it was given. With no job running this changes nothing on the file side, so the
// destructor can call it through Abort.
void TPrinter::Reset() {
    // Keep the canvas's pen, brush and font; only its device changes.
    Canvas.SetDevice(&Idle);
    if (Queue) ResetQueueJob();
    Page.reset();
    Pdf.reset();  // an uncommitted PDF is removed
    Printing = false;
}

namespace {
thread_local TPrinter* ThreadPrinter = nullptr;
}  // namespace

TPrinter& Printer() {
    if (ThreadPrinter) return *ThreadPrinter;
    // Built at the first call that finds no override, and shared by the threads that have none.
    static TPrinter printer;
    return printer;
}

// Keeping the previous pointer lets these objects nest. Only the address is held, so the given
// printer must outlive this object, which has to be destroyed on the thread that made it.
TThreadPrinter::TThreadPrinter(TPrinter& printer) : Previous(ThreadPrinter) {
    ThreadPrinter = &printer;
}

TThreadPrinter::~TThreadPrinter() { ThreadPrinter = Previous; }

}  // namespace barcd
