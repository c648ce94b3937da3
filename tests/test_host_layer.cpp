// The host layer: pixel-exact rectangles, controls drawing on their form, true-size vector
// output, atomic files and the printer's jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/VectorDevice.h"
#include "platform/graphics/OutputFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/printer/Printer.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

// Draws small known shapes through TCanvas on image, recording and vector devices, then checks
// single pixels or the page size that was written. Control tests reach the same pixels through a
// form's surface, and also cover ownership, names and removal notices. Printer tests work on the
// shared Printer(), so their fixture puts its settings back after each one. A job goes in a fixed
// order: resolution and paper, output file, BeginDoc, drawing with NewPage between pages, EndDoc.
// Colours keep red in the low byte and blue in the high byte, the reverse of the usual web
// notation.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

// Runs pdfinfo and returns the rest of the first line holding "key:", without its leading spaces.
// The result is empty if the key is not in the output. Trailing text is kept, which is why callers
// compare only a prefix of "Page size".
std::string PdfInfo(const std::string& path, const std::string& key) {
    TCommandResult r = RunCommand("pdfinfo " + ShellQuote(path));
    auto at = r.Out.find(key + ":");
    if (at == std::string::npos) return {};
    auto end = r.Out.find('\n', at);
    std::string v = r.Out.substr(at + key.size() + 1, end - at - key.size() - 1);
    return v.substr(v.find_first_not_of(' '));
}

TEST(CanvasTest, RectangleFillsAndFramesExactlyItsPixels) {
    TImageDevice image(12, 10, 96, 96);
    TCanvas canvas(&image);
    canvas.Pen.Color = Red;
    canvas.Brush.Color = Blue;
    // The far corner (8, 7) is exclusive, so 6 x 4 = 24 pixels are covered: a frame of 16 and a
    // fill of 8.
    canvas.Rectangle(2, 3, 8, 7);  // columns 2..7, rows 3..6
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            TColor want = clWhite;
            // The frame lies on the outermost pixels inside the rectangle, not around it, so a
            // one-pixel pen adds nothing to the extent.
            if (x >= 2 && x <= 7 && y >= 3 && y <= 6)
                want = (x == 2 || x == 7 || y == 3 || y == 6) ? Red : Blue;
            ASSERT_EQ(image.PixelAt(x, y), want) << x << "," << y;
        }
}

TEST(CanvasTest, EmptyRectanglesCoverNothingAndAClearBrushOnlyFrames) {
    TImageDevice image(10, 10, 96, 96);
    TCanvas canvas(&image);
    canvas.Pen.Color = Red;
    // Pen and brush are both red, so a stray pixel from either would show against the white image.
    canvas.Brush.Color = Red;
    canvas.Rectangle(4, 0, 4, 10);  // X1 = X2
    canvas.Rectangle(0, 5, 10, 5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(image.PixelAt(x, y), clWhite);
    // The image is still all white here, so whatever the next rectangle touches comes from the pen
    // alone. It covers columns and rows 1 to 5, which puts (5, 3) on the right edge and (3, 3) in
    // the unfilled middle.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle(1, 1, 6, 6);
    EXPECT_EQ(image.PixelAt(1, 1), Red);
    EXPECT_EQ(image.PixelAt(5, 3), Red);
    EXPECT_EQ(image.PixelAt(3, 3), clWhite);
}

TEST(CanvasTest, ThinAndClearPensFollowThePlatform) {
    struct Case {
        const char* name;
        TPen pen;
        TColor atCorner;    // (2, 3)
        TColor inside;      // (4, 4)
        TColor lastColumn;  // (7, 4): the frame, or nothing with a clear pen
    };
    // With a solid pen the frame takes column 7. With a clear pen that column is left undrawn
    // instead of being filled, so the fill ends at column 6 and (7, 4) stays white.
    const Case cases[] = {
        {"width 0 draws one pixel", {Red, 0, TPenStyle::psSolid}, Red, Blue, Red},
        {"clear pen: the fill is a pixel narrower and lower", {Red, 1, TPenStyle::psClear}, Blue,
         Blue, clWhite},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh image, or the frame drawn by the first would still show at (7,
        // 4) in the second.
        TImageDevice image(12, 10, 96, 96);
        TCanvas canvas(&image);
        canvas.Pen = c.pen;
        canvas.Brush.Color = Blue;
        canvas.Rectangle(2, 3, 8, 7);
        EXPECT_EQ(image.PixelAt(2, 3), c.atCorner) << c.name;
        EXPECT_EQ(image.PixelAt(4, 4), c.inside) << c.name;
        EXPECT_EQ(image.PixelAt(7, 4), c.lastColumn) << c.name;
        EXPECT_EQ(image.PixelAt(8, 4), clWhite) << c.name;
    }
}

TEST(CanvasTest, ReplayingARecordingDrawsTheSamePixels) {
    // One routine draws on both canvases, so any difference in pixels must come from recording and
    // replaying.
    auto draw = [](TCanvas& c) {
        c.Pen.Color = Red;
        c.Brush.Color = Blue;
        c.Rectangle(3, 4, 20, 9);
        c.Pen.Color = clBlack;
        c.Brush.Color = clBlack;
        // This bar covers columns 25 and 26 and starts at row 0. It sets the right bound of 27,
        // which is exclusive, and the top bound of 0.
        c.Rectangle(25, 0, 27, 30);
        c.Font.Height = 14;
        c.TextOut(2, 12, "42");
    };
    TImageDevice direct(40, 32, 96, 96);
    TCanvas a(&direct);
    draw(a);
    TRecordingDevice recording(40, 32, 96, 96);
    TCanvas b(&recording);
    draw(b);
    TImageDevice replayed(40, 32, 96, 96);
    recording.ReplayOn(replayed, 0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(replayed.PixelAt(x, y), direct.PixelAt(x, y));
    // The left bound comes from the text placed at x = 2, one column left of the first rectangle,
    // so text has to count towards the bounds too.
    EXPECT_EQ(recording.DrawnBounds().Left, 2);
    EXPECT_EQ(recording.DrawnBounds().Right, 27);
    EXPECT_EQ(recording.DrawnBounds().Top, 0);
}

TEST(ControlsTest, PaintBoxDrawsOnItsFormAtItsPlaceClippedToItself) {
    // The box's canvas is expected to report 96 at the end of the test, so the shared Screen is
    // set first and not left to what an earlier test chose.
    Screen.SetPixelsPerInch(96);
    TForm form(nullptr);
    form.SetBounds(0, 0, 60, 40);
    TPaintBox box(&form);
    box.SetParent(&form);
    box.SetBounds(10, 5, 20, 10);
    TCanvas& canvas = box.GetCanvas();
    // The clip rectangle is in the box's own coordinates: it starts at 0, 0 and not at the box's
    // place on the form.
    EXPECT_EQ(canvas.GetClipRect(), (TRect{0, 0, 20, 10}));
    canvas.Pen.Color = Red;
    canvas.Brush.Color = Red;
    // Larger than the box on every side, so only clipping can limit it. On the form the box spans
    // columns 10 to 29 (10 + 20 - 1) and rows 5 to 14 (5 + 10 - 1).
    canvas.Rectangle(-5, -5, 100, 100);
    // The cast is to a reference, so a surface of another kind throws and fails the test before
    // any pixel is read.
    auto& image = dynamic_cast<TImageDevice&>(form.GetSurface());
    EXPECT_EQ(image.PixelAt(10, 5), Red);
    EXPECT_EQ(image.PixelAt(29, 14), Red);
    EXPECT_NE(image.PixelAt(30, 14), Red);
    EXPECT_NE(image.PixelAt(9, 5), Red);
    EXPECT_NE(image.PixelAt(10, 15), Red);
    EXPECT_EQ(GetDeviceCaps(canvas.Handle(), LOGPIXELSX), 96);
}

TEST(ControlsTest, FormPaintsItselfAndItsVisibleControlsAndSavesAPng) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 50, 30);
    form.SetColor(0x00FF00);
    TPaintBox shown(&form);
    shown.SetParent(&form);
    shown.SetBounds(0, 0, 10, 10);
    // The handler draws in the box's own coordinates, and runs when the form paints.
    shown.OnPaint = [&](TObject*) {
        shown.GetCanvas().Pen.Color = Red;
        shown.GetCanvas().Brush.Color = Red;
        shown.GetCanvas().Rectangle(0, 0, 10, 10);
    };
    TPaintBox hidden(&form);
    hidden.SetParent(&form);
    hidden.SetBounds(20, 0, 10, 10);
    hidden.OnPaint = [&](TObject*) {
        hidden.GetCanvas().Pen.Color = Blue;
        hidden.GetCanvas().Rectangle(0, 0, 10, 10);
    };
    // Hidden before the form paints, so its handler must not run and the form's green must remain
    // at (25, 5).
    hidden.Hide();
    form.Paint();
    auto& image = dynamic_cast<TImageDevice&>(form.GetSurface());
    EXPECT_EQ(image.PixelAt(5, 5), Red);
    EXPECT_EQ(image.PixelAt(25, 5), 0x00FF00);
    EXPECT_EQ(image.PixelAt(45, 25), 0x00FF00);
    const std::string dir = TempDir("form-png");
    form.SaveToPng(dir + "/form.png");
    EXPECT_GT(fs::file_size(dir + "/form.png"), 0u);
}

TEST(ControlsTest, ControlWithoutAFormReportsTheScreensResolution) {
    // A value other than the 96 used elsewhere shows that the answer is read from Screen. It is
    // put back below because Screen is shared with the other tests.
    Screen.SetPixelsPerInch(144);
    TPaintBox box(nullptr);
    EXPECT_EQ(GetDeviceCaps(box.GetCanvas().Handle(), LOGPIXELSY), 144);
    Screen.SetPixelsPerInch(96);
}

TEST(ControlsTest, OwnerFreesWhatItOwnsAndTellsWhoAsked) {
    struct TWatcher : TComponent {
        using TComponent::TComponent;
        TComponent* Gone = nullptr;
        void Notification(TComponent* c, TOperation op) override {
            if (op == TOperation::opRemove) Gone = c;
        }
    };
    // The watcher is not owned by the component being freed; FreeNotification is its only link to
    // the child. It lives on the stack and so outlasts both.
    TWatcher watcher(nullptr);
    auto* owner = new TComponent(nullptr);
    auto* child = new TPaintBox(owner);
    child->FreeNotification(&watcher);
    EXPECT_EQ(owner->GetComponents().size(), 1u);
    delete owner;  // frees the child too
    // Only the pointer's value is compared. The child is already freed here and must not be
    // dereferenced.
    EXPECT_EQ(watcher.Gone, child);
}

// Names are found without regard to case through the owner's index, which follows every
// rename, cleared name and freed component; the owned list keeps its order through removals
// from its middle.
TEST(ControlsTest, OwnedComponentsAreFoundByNameAndKeepTheirOrder) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    auto* c = new TComponent(&owner);
    a->SetName("Code");
    b->SetName("Other");
    EXPECT_EQ(owner.FindComponent("code"), a);
    EXPECT_EQ(owner.FindComponent("OTHER"), b);
    // A name that differs from a sibling's only in case counts as taken. The refused rename must
    // leave the old name in place, as the next check shows.
    EXPECT_THROW(b->SetName("CODE"), EComponentError);
    EXPECT_EQ(b->GetName(), "Other");
    a->SetName("CODE");  // its own name in other case
    EXPECT_EQ(owner.FindComponent("code"), a);
    a->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent("code"), nullptr);
    EXPECT_EQ(owner.FindComponent("renamed"), a);
    b->SetName("Code");  // free again
    // Renaming the first component released "Code", so the second can take it. Clearing that name
    // below releases it once more for the third.
    EXPECT_EQ(owner.FindComponent("Code"), b);
    b->SetName("");
    EXPECT_EQ(owner.FindComponent("Code"), nullptr);
    c->SetName("Code");
    EXPECT_EQ(owner.FindComponent("code"), c);
    delete b;  // from the middle
    EXPECT_EQ(owner.GetComponents(), (std::vector<TComponent*>{a, c}));
    delete c;
    EXPECT_EQ(owner.FindComponent("code"), nullptr);
    // The last component is left for the owner to free when it goes out of scope.
    EXPECT_EQ(owner.GetComponents(), std::vector<TComponent*>{a});
    EXPECT_EQ(owner.FindComponent(""), nullptr);
}

TEST(VectorOutputTest, PdfAndSvgHaveTruePhysicalSize) {
    const std::string dir = TempDir("vector");
    for (auto format : {TVectorDevice::TFormat::Pdf, TVectorDevice::TFormat::Svg}) {
        const bool pdf = format == TVectorDevice::TFormat::Pdf;
        const std::string path = dir + (pdf ? "/a.pdf" : "/a.svg");
        {
            auto out = TOutputFile::Open(path);
            // 600 pixels at 300 per inch are 2 inches or 144 points, and 300 pixels are 1 inch or
            // 72 points.
            TVectorDevice device(format, *out, 600, 300, 300, 300);  // 2 x 1 inch
            TCanvas canvas(&device);
            canvas.Pen.Color = clBlack;
            canvas.Brush.Color = clBlack;
            canvas.Rectangle(0, 0, 300, 300);
            // Finish comes before Commit so that the committed file holds the completed document.
            // The inner block then closes the device and the file before the result is read.
            device.Finish();
            out->Commit();
        }
        if (pdf) {
            EXPECT_EQ(PdfInfo(path, "Page size").substr(0, 12), "144 x 72 pts");
        } else {
            std::ifstream in(path);
            std::string head((std::istreambuf_iterator<char>(in)), {});
            EXPECT_NE(head.find("width=\"144pt\" height=\"72pt\""), std::string::npos);
        }
    }
}

class PrinterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Abort must come first, because resolution and paper size cannot change while a job runs.
        // A test that stopped in mid-job would otherwise pass its settings on to the next. It also
        // runs after tests whose job has already ended.
        Printer().Abort();
        Printer().SetResolution(600);
        Printer().SetPaperSize(8.5, 11);
    }
};

TEST_F(PrinterTest, CanvasAnswersForTheResolutionBeforeAndDuringAJob) {
    Printer().SetResolution(600, 300);
    EXPECT_EQ(GetDeviceCaps(Printer().GetCanvas().Handle(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(Printer().GetCanvas().Handle(), LOGPIXELSY), 300);
    // 8.5 inches x 600 = 5100 across and 11 inches x 300 = 3300 down: each side uses its own
    // resolution.
    EXPECT_EQ(Printer().GetPageWidth(), 5100);
    EXPECT_EQ(Printer().GetPageHeight(), 3300);
    const std::string dir = TempDir("printer-caps");
    Printer().SetOutputFile(dir + "/job.pdf");
    Printer().BeginDoc();
    EXPECT_EQ(GetDeviceCaps(Printer().GetCanvas().Handle(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(Printer().GetCanvas().Handle(), LOGPIXELSY), 300);
    Printer().EndDoc();
}

TEST_F(PrinterTest, PageSizeRoundsPaperTimesResolutionHalvesToEven) {
    struct Case {
        int ppiX, ppiY;
        double widthInches, heightInches;
        int pageWidth, pageHeight;
        const char* note;
    };
    // 2.5 and 8.5 are exact in binary, so products such as 101 x 2.5 = 252.5 are true ties and
    // test the rule for halves, not a floating-point error.
    const Case cases[] = {
        {600, 300, 8.5, 11, 5100, 3300, "each side by its own resolution"},
        {101, 103, 2.5, 2.5, 252, 258, "252.5 goes down to 252, 257.5 up to 258"},
        {75, 45, 8.5, 8.5, 638, 382, "637.5 goes up to 638, 382.5 down to 382"},
        {96, 96, 2.26, 1.01, 217, 97, "216.96 and 96.96 to the nearest"},
    };
    for (const auto& c : cases) {
        Printer().SetResolution(c.ppiX, c.ppiY);
        Printer().SetPaperSize(c.widthInches, c.heightInches);
        EXPECT_EQ(Printer().GetPageWidth(), c.pageWidth) << c.note;
        EXPECT_EQ(Printer().GetPageHeight(), c.pageHeight) << c.note;
        // The canvas answers for the same page before a job starts.
        const TRect clip = Printer().GetCanvas().GetClipRect();
        EXPECT_EQ(clip, (TRect{0, 0, c.pageWidth, c.pageHeight})) << c.note;
    }
}

TEST_F(PrinterTest, PdfJobHasItsPagesAtPaperSize) {
    const std::string dir = TempDir("printer-pdf");
    Printer().SetOutputFile(dir + "/job.pdf");
    Printer().BeginDoc();
    // The reference is taken once and used again after NewPage, so the canvas must stay the same
    // object for the whole job while its drawing moves to the new page.
    TCanvas& c = Printer().GetCanvas();
    c.Pen.Color = clBlack;
    c.Brush.Color = clBlack;
    c.Rectangle(600, 600, 1200, 1200);
    Printer().NewPage();
    c.Rectangle(0, 0, 100, 100);
    EXPECT_FALSE(fs::exists(dir + "/job.pdf")) << "written only when the job ends";
    Printer().EndDoc();
    EXPECT_EQ(PdfInfo(dir + "/job.pdf", "Pages"), "2");
    // 8.5 x 72 = 612 and 11 x 72 = 792 points. The prefix includes the space after "pts", where
    // pdfinfo goes on with the paper's name.
    EXPECT_EQ(PdfInfo(dir + "/job.pdf", "Page size").substr(0, 14), "612 x 792 pts ");
}

TEST_F(PrinterTest, PngJobWritesOnePicturePerPage) {
    const std::string dir = TempDir("printer-png");
    Printer().SetResolution(50);
    Printer().SetPaperSize(2, 1);
    Printer().SetOutputFile(dir + "/page.png");
    Printer().BeginDoc();
    // BeginDoc already opened page 1, so this makes two. Nothing is drawn on either, and blank
    // pages must still be written.
    Printer().NewPage();
    Printer().EndDoc();
    EXPECT_TRUE(fs::exists(dir + "/page-1.png"));
    EXPECT_TRUE(fs::exists(dir + "/page-2.png"));
}

TEST_F(PrinterTest, EachThreadCanPrintOnAPrinterOfItsOwn) {
    const std::string dir = TempDir("printer-threads");
    struct TJob {
        int Resolution = 0;
        int DrawnAt = 0;
        bool Ok = false;
        std::string Error;
    };
    // Sized before any thread starts and never resized, so references into it stay valid. Each
    // thread writes only its own element, so no lock is needed, and the results are read after the
    // joins.
    std::vector<TJob> jobs(3);
    jobs[0].Resolution = 300;
    jobs[1].Resolution = 600;
    jobs[2].Resolution = 1200;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            TJob& job = jobs[i];
            TPrinter printer;
            // While this object lives, Printer() on this thread means the local printer. It is
            // declared after that printer, so it is destroyed first.
            TThreadPrinter scope(printer);
            printer.SetResolution(job.Resolution);
            printer.SetOutputFile(dir + "/job" + std::to_string(i) + ".pdf");
            // An exception that leaves a thread's function ends the process, so the error is kept
            // as text for the main thread to report.
            try {
                printer.BeginDoc();
                TPrintBarcode bc(nullptr);
                bc.SetBarCodeType(TBarCodeType::Code128);
                TDrawReport report;
                for (int page = 0; page < 20; ++page) {
                    // The first page is the one BeginDoc opened, so 19 calls give the 20 pages
                    // checked below.
                    if (page) printer.NewPage();
                    bc.DrawBarCode(&Printer().GetCanvas(), 0, report);
                }
                job.DrawnAt = report.PixelsPerInchX;
                printer.EndDoc();
                job.Ok = true;
            } catch (const EError& e) {
                job.Error = e.what();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_TRUE(jobs[i].Ok) << jobs[i].Error;
        EXPECT_EQ(jobs[i].DrawnAt, jobs[i].Resolution);  // each thread's own printer's canvas
        EXPECT_EQ(PdfInfo(dir + "/job" + std::to_string(i) + ".pdf", "Pages"), "20");
    }
    // The process's printer was never touched.
    EXPECT_FALSE(Printer().GetPrinting());
    EXPECT_EQ(Printer().GetResolutionX(), 600);
}

TEST_F(PrinterTest, ResolutionAndPaperSizeRefuseWhatNoPageCanHave) {
    struct TResolution {
        int x, y;
        bool taken;
    };
    for (const TResolution& c : {TResolution{0, 200, false}, TResolution{200, 0, false},
                                 TResolution{-5, 200, false}, TResolution{1, 1, true}}) {
        // Starting from 300 each time makes a refusal visible. A pair is taken or refused as a
        // whole: with 200 x 0, the valid 200 must not be kept either.
        Printer().SetResolution(300);
        Printer().SetResolution(c.x, c.y);
        EXPECT_EQ(Printer().GetResolutionX(), c.taken ? c.x : 300) << c.x << " x " << c.y;
        EXPECT_EQ(Printer().GetResolutionY(), c.taken ? c.y : 300) << c.x << " x " << c.y;
    }

    // NaN compares false with everything, so a plain test for "zero or less" would let it through.
    // It needs its own cases on both sides.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TPaper {
        double width, height;
        bool taken;
    };
    // At 100 pixels per inch the starting paper is 850 x 1100 pixels and the accepted 0.5 x 0.25
    // inch paper is 50 x 25.
    Printer().SetResolution(100);
    for (const TPaper& c : {TPaper{0, 11, false}, TPaper{8.5, 0, false}, TPaper{-1, 11, false},
                            TPaper{nan, 11, false}, TPaper{8.5, nan, false},
                            TPaper{inf, 11, false}, TPaper{8.5, inf, false},
                            TPaper{0.5, 0.25, true}}) {
        Printer().SetPaperSize(8.5, 11);
        Printer().SetPaperSize(c.width, c.height);
        EXPECT_EQ(Printer().GetPageWidth(), c.taken ? 50 : 850) << c.width << " x " << c.height;
        EXPECT_EQ(Printer().GetPageHeight(), c.taken ? 25 : 1100) << c.width << " x " << c.height;
    }

    // Neither changes while a job runs.
    Printer().SetPaperSize(8.5, 11);
    const std::string dir = TempDir("printer-settings-in-job");
    Printer().SetOutputFile(dir + "/job.pdf");
    Printer().BeginDoc();
    // Both calls are ignored without an exception, and the page under way keeps its 100 pixels per
    // inch and its width of 850.
    Printer().SetResolution(300);
    Printer().SetPaperSize(1, 1);
    EXPECT_EQ(Printer().GetResolutionX(), 100);
    EXPECT_EQ(Printer().GetPageWidth(), 850);
    Printer().EndDoc();
}

TEST_F(PrinterTest, OnlyANameEndingInPngGivesPngPages) {
    struct Case {
        const char* output;
        const char* written;
    };
    const Case cases[] = {
        {"a.png", "a-1.png"},
        {".png", "-1.png"},  // nothing before the ending
        {"png", "png"},      // shorter than the ending: a PDF
        {"a.pdf", "a.pdf"},
    };
    Printer().SetResolution(50);
    Printer().SetPaperSize(2, 1);
    // The working directory belongs to the whole process. It is restored straight after the job,
    // before any check, and ErrorOf keeps a failed job from skipping that step.
    const auto cwd = fs::current_path();
    for (const auto& c : cases) {
        const std::string dir = TempDir(std::string("printer-name-") + c.written);
        fs::current_path(dir);  // the bare names land here
        Printer().SetOutputFile(c.output);
        const std::string error = ErrorOf([] {
            Printer().BeginDoc();
            Printer().EndDoc();
        });
        fs::current_path(cwd);
        EXPECT_EQ(error, "") << c.output;
        EXPECT_TRUE(fs::exists(dir + "/" + c.written)) << c.output;
        // Exactly one entry means the job left neither a temporary file nor output of the other
        // kind beside the expected one.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << c.output;
    }
}

TEST_F(PrinterTest, PngJobReportsTheFirstPageThatCouldNotBeWritten) {
    const std::string dir = TempDir("printer-png-fail");
    // A directory where a page belongs cannot be replaced by the page.
    fs::create_directory(dir + "/page-1.png");
    fs::create_directory(dir + "/page-2.png");
    Printer().SetResolution(50);
    Printer().SetPaperSize(2, 1);
    Printer().SetOutputFile(dir + "/page.png");
    Printer().BeginDoc();
    Printer().NewPage();
    Printer().NewPage();
    // A failed page does not stop the job: the later pages are still tried, and the error raised
    // at the end names only the first failure.
    const std::string error = ErrorOf([] { Printer().EndDoc(); });
    EXPECT_NE(error.find("page-1.png"), std::string::npos) << error;
    EXPECT_EQ(error.find("page-2.png"), std::string::npos) << "the first failure: " << error;
    EXPECT_TRUE(fs::exists(dir + "/page-3.png")) << "the pages that could be written are";
    EXPECT_FALSE(Printer().GetPrinting()) << "the job is over";
}

TEST_F(PrinterTest, JobThatCannotBeWrittenFailsAndLeavesNothing) {
    const std::string dir = TempDir("printer-fail");
    Printer().SetOutputFile(dir + "/missing/job.pdf");
    // Both calls are inside, so the test does not depend on which of them reports the missing
    // folder.
    const std::string error = ErrorOf([] {
        Printer().BeginDoc();
        Printer().EndDoc();
    });
    EXPECT_NE(error.find(dir + "/missing/job.pdf"), std::string::npos) << error;
    // Neither the missing folder nor a partial file may have been created.
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_FALSE(Printer().GetPrinting());
}

}  // namespace
