// The printer on real IPP printers (ippeveprinter): what a printer says it takes sets the page,
// choices it lacks are refused naming what it has, jobs are printed as PDF and as PWG raster
// and read back from the printer's spool, and every way a job can fail is an error that
// leaves no job behind.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/printer/Destinations.h"
#include "platform/printer/PrintQueue.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterInfo.h"
#include "tests/support/TestPrinters.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// The message of the EPrinterError the call throws; empty (a failure) when it throws none.
template <typename F>
std::string PrinterError(F&& call) {
    // Catches just EPrinterError. Any other exception passes through and fails the test under its
    // own name.
    try {
        call();
    } catch (const EPrinterError& e) {
        return e.what();
    }
    // ADD_FAILURE does not stop the test. The empty text returned makes the caller's search for a
    // message fail too, which shows what had been expected.
    ADD_FAILURE() << "no EPrinterError";
    return "";
}

// Pen and brush are both black, so the outline does not stand out from the filling. The right and
// bottom edges are not inked themselves: a box from 100 to 300 covers columns 100 to 299, as the
// raster test counts.
void DrawBox(TCanvas& canvas, int left, int top, int right, int bottom) {
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clBlack;
    canvas.Rectangle(left, top, right, bottom);
}

}  // namespace

TEST(PrinterQueue, ThePageFollowsWhatThePrinterSaysItTakes) {
    struct TCase {
        TTestPrinterKind Kind;
        int Dpi;
        int PageWidth, PageHeight;
        TDocumentFormat Format;
        std::string Media;
        TRect Printable;
    };
    // Letter is 8.5 x 600 = 5100 by 11 x 600 = 6600 dots, and a quarter inch is 150. The label is
    // 4 x 203 = 812 by 6 x 203 = 1218.
    const TCase cases[] = {
        // Letter at 600 dpi, a quarter-inch margin all round.
        {TTestPrinterKind::Pdf, 600, 5100, 6600, TDocumentFormat::Pdf, "na_letter_8.5x11in",
         {150, 150, 4950, 6450}},
        // 4 x 6 inches at 203 dpi, printed to the edges.
        {TTestPrinterKind::Label, 203, 812, 1218, TDocumentFormat::PwgRaster,
         "na_index-4x6_4x6in", {0, 0, 812, 1218}},
    };
    for (const TCase& c : cases) {
        TTestPrinter device(c.Kind);
        TPrinter printer;
        // Asks the printer what it can do at once. The page size, resolution and media checked
        // below are in place before any job begins.
        printer.SetPrinterName(device.Uri());
        const TPrinterCapabilities* caps = printer.GetCapabilities();
        ASSERT_NE(caps, nullptr);
        SCOPED_TRACE(caps->Name);
        EXPECT_EQ(caps->Uri, device.Uri());
        EXPECT_EQ(caps->Resolutions, (std::vector<TPrinterResolution>{{c.Dpi, c.Dpi}}));
        EXPECT_EQ(caps->Format(), c.Format);
        EXPECT_EQ(caps->DefaultMedia, c.Media);
        EXPECT_EQ(printer.GetResolutionX(), c.Dpi);
        // The canvas has to agree with the printer even outside a job, since code that lays out a
        // page asks the canvas for its resolution.
        EXPECT_EQ(GetDeviceCaps(printer.GetCanvas().Handle(), LOGPIXELSX), c.Dpi);
        EXPECT_EQ(GetDeviceCaps(printer.GetCanvas().Handle(), LOGPIXELSY), c.Dpi);
        EXPECT_EQ(printer.GetPageWidth(), c.PageWidth);
        EXPECT_EQ(printer.GetPageHeight(), c.PageHeight);
        EXPECT_EQ(printer.GetCanvas().GetClipRect(), (TRect{0, 0, c.PageWidth, c.PageHeight}));
        ASSERT_NE(printer.GetMedia(), nullptr);
        EXPECT_EQ(printer.GetMedia()->Name, c.Media);
        EXPECT_EQ(printer.GetPrintableArea(), c.Printable);
    }
}

TEST(PrinterQueue, APrintersMediaComeWithTheirSizesAndMargins) {
    TTestPrinter device(TTestPrinterKind::Pdf);
    // The queue is used directly here, without a TPrinter, to look at the capabilities themselves.
    TPrintQueue queue(device.Uri());
    const TPrinterCapabilities& caps = queue.Capabilities();
    const TPrinterMedia* a4 = caps.FindMedia("iso_a4_210x297mm");
    ASSERT_NE(a4, nullptr) << caps.MediaNames();
    // Sizes and margins are in hundredths of a millimetre: 21000 is 210 mm, and the top margin of
    // 635 is 6.35 mm, a quarter inch.
    EXPECT_EQ(a4->Width, 21000);
    EXPECT_EQ(a4->Length, 29700);
    EXPECT_EQ(a4->Left, 340);
    EXPECT_EQ(a4->Top, 635);
    EXPECT_EQ(a4->SizeText(), "210 x 297 mm");
    // People name media as they know them.
    for (const char* name : {"A4", "a4", "210x297mm", "210x297"}) EXPECT_EQ(caps.FindMedia(name), a4) << name;
    // FindMedia returns a pointer, so equal results mean one and the same entry and not just two
    // of equal size.
    EXPECT_EQ(caps.FindMedia("Letter"), caps.FindMedia("na_letter_8.5x11in"));
    // Legal is 14 inches long, 14 x 25.4 = 355.6 mm.
    EXPECT_EQ(caps.FindMedia("legal")->Length, 35560);
    // A media the printer lacks gives a null pointer and no exception, so a caller has to check
    // before using it.
    EXPECT_EQ(caps.FindMedia("A3"), nullptr);
    EXPECT_TRUE(caps.Takes("application/pdf"));
    EXPECT_EQ(caps.CopiesMin, 1);
    EXPECT_EQ(caps.CopiesMax, 999);
    EXPECT_EQ(caps.ColorModes, std::vector<std::string>{"monochrome"});
    EXPECT_EQ(caps.State, "idle");
}

TEST(PrinterQueue, ThePapersSizeChoosesThePrintersMediaOfThatSize) {
    TTestPrinter device(TTestPrinterKind::Pdf);
    TPrinter printer;
    printer.SetPrinterName(device.Uri());
    // The size is given in inches, hence the division by 25.4.
    printer.SetPaperSize(210 / 25.4, 297 / 25.4);
    ASSERT_NE(printer.GetMedia(), nullptr);
    EXPECT_EQ(printer.GetMedia()->Name, "iso_a4_210x297mm");
    // 210 / 25.4 x 600 = 4960.6 and 297 / 25.4 x 600 = 7015.7, both rounded to the nearest dot.
    // The 3.4 mm side margin is 80.3 dots and becomes 80.
    EXPECT_EQ(printer.GetPageWidth(), 4961);
    EXPECT_EQ(printer.GetPageHeight(), 7016);
    EXPECT_EQ(printer.GetPrintableArea(), (TRect{80, 150, 4961 - 80, 7016 - 150}));

    // A size it has none of: the job does not begin, and says what it has.
    printer.SetPaperSize(100 / 25.4, 100 / 25.4);
    // Asking for the size does not throw. The media is just missing until BeginDoc turns that into
    // an error, so code that reads the media in between must expect null.
    EXPECT_EQ(printer.GetMedia(), nullptr);
    const std::string why = PrinterError([&] { printer.BeginDoc(); });
    EXPECT_NE(why.find("has no media of 100 x 100 mm"), std::string::npos) << why;
    EXPECT_NE(why.find("iso_a4_210x297mm"), std::string::npos) << why;
    EXPECT_FALSE(printer.GetPrinting());
    // The refusal comes before a job is created, so there is nothing to cancel.
    EXPECT_TRUE(device.Jobs().empty());

    // A media chosen by name is the paper, whatever size is asked for afterwards.
    printer.SetMedia("legal");
    printer.SetPaperSize(210 / 25.4, 297 / 25.4);
    EXPECT_EQ(printer.GetMedia()->Name, "na_legal_8.5x14in");
    // 14 x 600 = 8400, where A4 would give 7016: the later size did not replace the named media.
    EXPECT_EQ(printer.GetPageHeight(), 8400);
}

TEST(PrinterQueue, AChoiceThePrinterLacksIsRefusedNamingWhatItHas) {
    TTestPrinter label(TTestPrinterKind::Label);
    TTestPrinter office(TTestPrinterKind::Pdf);
    // One printer object for each device, so both sets of limits can be tried in one table.
    TPrinter onLabel, onOffice;
    onLabel.SetPrinterName(label.Uri());
    onOffice.SetPrinterName(office.Uri());
    struct TCase {
        std::string What;
        // The call to be refused. The lambdas hold references to the two printers, which outlive
        // the table.
        std::function<void()> Choose;
        std::string Named;
    };
    // A single resolution is reported as 300dpi, a pair of unequal ones as 300x600dpi. The copies
    // message names one copy or the range, depending on what the printer takes.
    const TCase cases[] = {
        {"media", [&] { onLabel.SetMedia("A4"); }, "has no media A4 (it has na_index-4x6_4x6in)"},
        {"resolution", [&] { onLabel.SetResolution(300); },
         "does not print at 300dpi (it prints at 203dpi)"},
        {"copies", [&] { onLabel.SetCopies(2); }, "prints 1 copy of a job, not 2"},
        {"copies", [&] { onOffice.SetCopies(1000); }, "prints 1 to 999 copies of a job, not 1000"},
        {"resolution", [&] { onOffice.SetResolution(300, 600); },
         "does not print at 300x600dpi (it prints at 600dpi)"},
    };
    for (const TCase& c : cases) {
        const std::string why = PrinterError(c.Choose);
        EXPECT_NE(why.find(c.Named), std::string::npos) << c.What << ": " << why;
    }
    // What was refused changed nothing.
    EXPECT_EQ(onLabel.GetResolutionX(), 203);
    EXPECT_EQ(onLabel.GetMedia()->Name, "na_index-4x6_4x6in");
    EXPECT_EQ(onOffice.GetCopies(), 1);
    // After the refusals a valid choice is still accepted, so a refused one does not leave the
    // printer object unusable.
    onLabel.SetMedia("4x6");
    onOffice.SetCopies(3);
    EXPECT_EQ(onOffice.GetCopies(), 3);
}

TEST(PrinterQueue, APdfJobIsPrintedAtThePrintersResolutionOnItsMedia) {
    TTestPrinter device(TTestPrinterKind::Pdf);
    TPrinter printer;
    printer.SetPrinterName(device.Uri());
    printer.SetMedia("A4");
    // The copies go to the printer as a property of the job. The spool still holds one document of
    // two pages, not two documents or four pages.
    printer.SetCopies(2);
    printer.SetTitle("two pages");
    printer.BeginDoc();
    ASSERT_TRUE(printer.GetPrinting());
    EXPECT_EQ(GetDeviceCaps(printer.GetCanvas().Handle(), LOGPIXELSX), 600);
    DrawBox(printer.GetCanvas(), 600, 600, 1200, 1200);  // 1 to 2 inches from the corner
    printer.NewPage();
    // At 600 dpi this is 3 to 4 inches across and 5 to 6 down, well away from the box on the first
    // page, so the two pages cannot be mistaken for each other.
    DrawBox(printer.GetCanvas(), 1800, 3000, 2400, 3600);
    // The state read right after it is already the final one, so EndDoc waits for the printer to
    // finish the job.
    printer.EndDoc();
    EXPECT_FALSE(printer.GetPrinting());
    ASSERT_NE(printer.GetLastJob(), nullptr);
    EXPECT_EQ(printer.GetLastJob()->State, "completed");
    EXPECT_EQ(printer.GetLastJob()->PrinterState, "idle");

    const std::vector<std::string> docs = device.Documents();
    ASSERT_EQ(docs.size(), 1u);
    // The name of the spooled file is made from the title, with the space replaced by an
    // underscore; the job itself keeps the title as it was given.
    EXPECT_NE(docs[0].find("two_pages.pdf"), std::string::npos) << docs[0];
    const std::vector<TTestPrinter::TJob> jobs = device.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Name, "two pages");
    EXPECT_EQ(jobs[0].State, "completed");
    EXPECT_EQ(jobs[0].Copies, 2);
    EXPECT_EQ(jobs[0].Media, "iso_a4_210x297mm");
    EXPECT_EQ(jobs[0].Resolution, "600dpi");

    // The file is read by another program, so the page count and paper size do not rest on the
    // code that wrote it. The search text includes the column spacing pdfinfo prints.
    const TCommandResult info = RunCommand("pdfinfo " + ShellQuote(docs[0]));
    EXPECT_NE(info.Out.find("Pages:           2"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("(A4)"), std::string::npos) << info.Out;
    const std::string dir = TempDir("queue_pdf_pages");
    const std::vector<std::string> pages = Rasterise(docs[0], 2, 100, dir);
    const TGrayImage first = ReadPgm(pages[0]), second = ReadPgm(pages[1]);
    // Stops here if a page could not be read, before pixels are taken from an empty image.
    ASSERT_GT(first.Width, 0);
    ASSERT_GT(second.Width, 0);
    // At 100 dpi the boxes are at 100..200 and at (300..400, 500..600).
    EXPECT_TRUE(first.Dark(150, 150));
    // The point is 50 pixels to the right of the box, so a page inked all over would fail. The
    // next check looks on page two where page one has its box: nothing carries over.
    EXPECT_FALSE(first.Dark(250, 150));
    EXPECT_FALSE(second.Dark(150, 150));
    EXPECT_TRUE(second.Dark(350, 550));
}

TEST(PrinterQueue, ARasterJobIsPwgRasterAtThePrintersResolutionInEachRasterType) {
    struct TCase {
        std::string Types;
        unsigned Bits;
    };
    // With both types on offer the one-bit black is chosen; eight-bit grey is used when the
    // printer has nothing simpler.
    for (const TCase& c : {TCase{"black_1,sgray_8", 1}, TCase{"sgray_8", 8}}) {
        SCOPED_TRACE(c.Types);
        TTestPrinter device(TTestPrinterKind::Label, "", c.Types);
        TPrinter printer;
        printer.SetPrinterName(device.Uri());
        printer.SetTitle("labels");
        printer.BeginDoc();
        DrawBox(printer.GetCanvas(), 100, 200, 300, 250);
        printer.NewPage();
        // Reaches the full width of 812, for a printer without margins.
        DrawBox(printer.GetCanvas(), 0, 0, 812, 10);
        printer.EndDoc();
        EXPECT_EQ(printer.GetLastJob()->State, "completed");

        const std::vector<std::string> docs = device.Documents();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(std::filesystem::path(docs[0]).extension(), ".pwg");
        const std::vector<TRasterPage> pages = ReadPwgRaster(docs[0]);
        ASSERT_EQ(pages.size(), 2u);
        for (const TRasterPage& page : pages) {
            EXPECT_EQ(page.Width, 812u);
            EXPECT_EQ(page.Height, 1218u);
            EXPECT_EQ(page.ResolutionX, 203u);
            EXPECT_EQ(page.ResolutionY, 203u);
            EXPECT_EQ(page.BitsPerPixel, c.Bits);
            // There are 72 points to an inch, so 4 inches are 288 and 6 inches 432.
            EXPECT_EQ(page.PageWidthPoints, 288u);  // 4 x 6 inches
            EXPECT_EQ(page.PageLengthPoints, 432u);
            EXPECT_EQ(page.MediaName, "na_index-4x6_4x6in");
        }
        // The boxes to the pixel, nothing else inked.
        const TGrayImage& first = pages[0].Image;
        // In the image read back 0 is black and 255 white for both raster types, so the same
        // checks serve for 1 and 8 bits.
        long ink = 0;
        for (int y = 0; y < first.Height; ++y)
            for (int x = 0; x < first.Width; ++x) ink += first.At(x, y) == 0;
        // The count rules out stray ink; the four points after it fix the place. Column 299 and
        // row 249 are the last inside the box, while columns 300 and 99 are just outside.
        EXPECT_EQ(ink, 200 * 50);
        EXPECT_EQ(first.At(100, 200), 0);
        EXPECT_EQ(first.At(299, 249), 0);
        EXPECT_EQ(first.At(300, 249), 255);
        EXPECT_EQ(first.At(99, 200), 255);
        // The last column is inked down to row 9 and white at row 10: the box is cut neither at
        // the right edge nor one row short.
        EXPECT_EQ(pages[1].Image.At(811, 9), 0);
        EXPECT_EQ(pages[1].Image.At(811, 10), 255);
    }
}

TEST(PrinterQueue, APrinterThatIsNotThereIsAnErrorWithTheIppStatus) {
    TPrinter printer;
    // A port that nothing listens on, so the connection itself fails.
    const std::string uri = "ipp://localhost:" + std::to_string(UnusedPort()) + "/ipp/print";
    // The error comes when the name is set and not at the first job, because that is when the
    // printer is asked for its capabilities.
    const std::string why = PrinterError([&] { printer.SetPrinterName(uri); });
    EXPECT_NE(why.find("cannot reach the printer " + uri), std::string::npos) << why;
    EXPECT_NE(why.find("(IPP status "), std::string::npos) << why;
    EXPECT_EQ(printer.GetCapabilities(), nullptr);  // still the file printer

    // No scheduler: no destinations, and a name is no printer.
    cupsSetServer("/nonexistent/barcd-test/cups.sock");
    EXPECT_TRUE(Printers().empty());
    const std::string named = PrinterError([&] { printer.SetPrinterName("labels"); });
    EXPECT_NE(named.find("no printer labels: no CUPS scheduler answers"), std::string::npos)
        << named;
    cupsSetServer(nullptr);

    // The scheme alone, without a host, is rejected as an address and not looked up as a printer
    // name.
    const std::string notIpp = PrinterError([&] { printer.SetPrinterName("ipp://"); });
    EXPECT_NE(notIpp.find("is not an IPP address"), std::string::npos) << notIpp;
}

TEST(PrinterQueue, APrinterTakingNeitherPdfNorPwgRasterIsRefusedBeforeAnythingIsDrawn) {
    TTestPrinter jpeg(TTestPrinterKind::Jpeg);
    TTestPrinter colour(TTestPrinterKind::Label, "", "srgb_8");
    struct TCase {
        // A reference, because the table entry must speak to the running device declared above and
        // not to a second one.
        const TTestPrinter& Device;
        std::string Named;
    };
    // The two devices fail at different points: one takes neither document format, the other takes
    // PWG raster but in no pixel type that can be written here.
    for (const TCase& c : {TCase{jpeg, "takes neither PDF nor PWG raster (it takes "
                                       "application/octet-stream, image/jpeg)"},
                           TCase{colour, "takes PWG raster neither as black_1 nor as sgray_8 "
                                         "(it takes srgb_8)"}}) {
        TPrinter printer;
        printer.SetPrinterName(c.Device.Uri());  // it can still be asked what it is
        ASSERT_NE(printer.GetCapabilities(), nullptr);
        // BeginDoc is where it is refused, so a program learns of it before it has drawn a page.
        const std::string why = PrinterError([&] { printer.BeginDoc(); });
        EXPECT_NE(why.find(c.Named), std::string::npos) << why;
        EXPECT_FALSE(printer.GetPrinting());
        EXPECT_TRUE(c.Device.Jobs().empty());
    }
}

TEST(PrinterQueue, AJobThePrinterRefusesIsAnErrorWithTheIppStatus) {
    // What barcd's own checks would stop first, asked of the printer itself.
    TTestPrinter device(TTestPrinterKind::Label);
    // Creating the job on the queue skips the media check of TPrinter, so the request reaches the
    // device and its own answer comes back.
    TPrintQueue queue(device.Uri());
    TJobTicket ticket;
    // A3 is not among the media of the label printer, which has just the 4 x 6 inch one.
    ticket.Media = "iso_a3_297x420mm";
    const std::string why = PrinterError([&] { queue.CreateJob(ticket); });
    EXPECT_NE(why.find("the printer " + device.Uri() + " refused the job: "), std::string::npos)
        << why;
    EXPECT_NE(why.find("(IPP status client-error-attributes-or-values-not-supported)"),
              std::string::npos)
        << why;
    // A refused request must not leave a job behind on the device.
    EXPECT_TRUE(device.Jobs().empty());
}

TEST(PrinterQueue, AJobThePrinterAbortsIsAnError) {
    // The command the device runs for each job. This one does nothing but report failure, which
    // makes the device abort the job.
    TTestPrinter device(TTestPrinterKind::Pdf, "/bin/false");
    TPrinter printer;
    printer.SetPrinterName(device.Uri());
    printer.BeginDoc();
    DrawBox(printer.GetCanvas(), 0, 0, 100, 100);
    // BeginDoc and the drawing succeed; the failure is known once the device has worked on the
    // document, so it comes out of EndDoc.
    const std::string why = PrinterError([&] { printer.EndDoc(); });
    EXPECT_NE(why.find("the printer " + device.Uri() + " aborted job 1"), std::string::npos)
        << why;
    EXPECT_FALSE(printer.GetPrinting());
    // There is no last job after a failure, so a caller must not read its state without checking
    // for null.
    EXPECT_EQ(printer.GetLastJob(), nullptr);
}

TEST(PrinterQueue, APrinterThatGoesAwayMidJobIsAnErrorAndLeavesNoSpool) {
    const std::string slow = TempDir("queue_killed") + "/slow";
    // The script sleeps longer than the 20 seconds allowed below, so the job cannot finish by
    // itself in that time. The temporary stream closes at the end of the statement, so the file is
    // complete before it is run.
    std::ofstream(slow) << "#!/bin/sh\nexec sleep 30\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    TTestPrinter device(TTestPrinterKind::Pdf, slow);
    const std::string spool = TempDir("queue_killed_spool");
    // Set after the device is created and before the job begins. The directory is new and empty,
    // so anything found in it at the end was left by the job.
    setenv("TMPDIR", spool.c_str(), 1);
    TPrinter printer;
    printer.SetPrinterName(device.Uri());
    printer.BeginDoc();
    DrawBox(printer.GetCanvas(), 0, 0, 100, 100);
    // EndDoc blocks until the job has ended, so it runs on another thread while this one stops the
    // device. If the wait below fails, the future's destructor still waits for the call, so
    // printer is not destroyed under it.
    auto ended = std::async(std::launch::async, [&] {
        return PrinterError([&] { printer.EndDoc(); });
    });
    // Killing the device sooner could hit the sending of the document instead of the wait for a
    // job already being processed.
    ASSERT_TRUE(device.WaitForJob("processing")) << device.Log();
    device.Kill();
    // Ending within 20 seconds has to come from noticing that the printer is gone, since the
    // script would run for 30.
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::string why = ended.get();
    EXPECT_NE(why.find("job 1 on " + device.Uri()), std::string::npos) << why;
    EXPECT_NE(why.find("(IPP status "), std::string::npos) << why;
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_TRUE(std::filesystem::is_empty(spool));
    // The environment belongs to the whole process, so later tests must not inherit the directory.
    unsetenv("TMPDIR");
}

TEST(PrinterQueue, AJobNotEndedIsCanceledOnThePrinter) {
    TTestPrinter device(TTestPrinterKind::Pdf);
    {
        // The inner scope destroys the printer while its second job is open, so cancelling is
        // tested both through Abort and through the destructor, before the device is asked for its
        // jobs.
        TPrinter printer;
        printer.SetPrinterName(device.Uri());
        printer.BeginDoc();
        DrawBox(printer.GetCanvas(), 0, 0, 100, 100);
        printer.Abort();
        EXPECT_FALSE(printer.GetPrinting());
        printer.BeginDoc();  // and one the printer goes away with
    }
    const std::vector<TTestPrinter::TJob> jobs = device.Jobs();
    // Both jobs are still listed, because a cancelled job stays known to the device; what must not
    // exist is a printed document.
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) EXPECT_EQ(job.State, "canceled") << job.Id;
    EXPECT_TRUE(device.Documents().empty());
}

// Where libcups keeps the certificates it trusts for this user: made for the test when it is
// not there, and the test's own certificate removed again.
class TTrustedCertificates {
public:
    // Finds the directory libcups uses, which differs for root and for other users, creates it if
    // needed, and clears a certificate left by an earlier run so that the first contact really is
    // a first use.
    explicit TTrustedCertificates(std::string host) : Host(std::move(host)) {
        namespace fs = std::filesystem;
        const char* home = std::getenv("HOME");
        Dir = ::getuid() == 0 ? fs::path("/etc/cups/ssl") : fs::path(home ? home : "/") / ".cups/ssl";
        // Climbs from the wanted directory to the first one that exists and notes those missing on
        // the way, so that the destructor takes away just what was made here.
        for (fs::path d = Dir; !fs::exists(d); d = d.parent_path()) Made.push_back(d);
        fs::create_directories(Dir);
        Remove();
    }
    ~TTrustedCertificates() {
        // The certificate has to go first, because a directory can be removed only when it is
        // empty. For the same reason the directories are removed from the innermost outwards.
        Remove();
        for (const auto& d : Made) std::filesystem::remove(d);
    }
    bool Kept() const { return std::filesystem::exists(Dir / (Host + ".crt")); }

private:
    void Remove() { std::filesystem::remove(Dir / (Host + ".crt")); }
    std::string Host;
    std::filesystem::path Dir;
    std::vector<std::filesystem::path> Made;  // innermost first
};

TEST(PrinterQueue, AnIppsPrinterIsTrustedOnFirstUseAndAnotherCertificateRefused) {
    // 127.0.0.1: a name no real certificate of this machine is kept under.
    TTrustedCertificates trusted("127.0.0.1");
    TTestPrinter device(TTestPrinterKind::Pdf);
    const std::string uri = device.SecureUri("127.0.0.1");
    {
        // First contact: nothing is kept for this host yet, so the certificate is accepted and
        // stored, and a whole job runs over the encrypted connection.
        TPrinter printer;
        printer.SetPrinterName(uri);
        printer.BeginDoc();
        DrawBox(printer.GetCanvas(), 0, 0, 100, 100);
        printer.EndDoc();
        EXPECT_EQ(printer.GetLastJob()->State, "completed");
    }
    EXPECT_NE(device.Log().find("Connection now encrypted"), std::string::npos) << device.Log();
    EXPECT_TRUE(trusted.Kept());
    TPrinter again;
    // Succeeds without a new decision, because the device shows the certificate that was stored
    // the first time.
    again.SetPrinterName(uri);  // the certificate it had

    // The same address now answers with a different certificate, which is what an exchanged device
    // would look like to the client.
    device.RestartWithNewKey();
    TPrinter printer;
    // Refused while the name is being set, so no capabilities are taken over and no document could
    // be sent.
    const std::string why = PrinterError([&] { printer.SetPrinterName(uri); });
    EXPECT_NE(why.find("the printer " + uri +
                       " is not trusted: its certificate is not the one it had before"),
              std::string::npos)
        << why;
    EXPECT_EQ(printer.GetCapabilities(), nullptr);
}
