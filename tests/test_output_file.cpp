// Output files: nothing partial under the real name, permissions and links kept, devices and
// FIFOs written directly, every failure naming the path and the reason; and devices that
// refuse what they cannot hold instead of crashing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <type_traits>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Controls.h"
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

// Devices stand for one surface each: copying one does not compile, moving does.
static_assert(!std::is_copy_constructible_v<TImageDevice>);
static_assert(!std::is_copy_assignable_v<TImageDevice>);
static_assert(!std::is_copy_constructible_v<TVectorDevice>);
static_assert(!std::is_copy_constructible_v<TRecordingDevice>);
static_assert(std::is_move_constructible_v<TImageDevice>);

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t Entries(const std::string& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

// Why the text could not be written; empty when it was.
std::string WriteText(const std::string& path, const std::string& text) {
    return ErrorOf([&] { WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end())); });
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(OutputFileTest, NothingAppearsUntilCommittedAndAnUncommittedFileLeavesNothing) {
    const std::string dir = TempDir("out-commit");
    {
        auto out = TOutputFile::Open(dir + "/x.png");
        out->Write("partial", 7);
        EXPECT_FALSE(fs::exists(dir + "/x.png"));
        EXPECT_TRUE(fs::exists(out->WritingPath()));
    }
    EXPECT_TRUE(fs::is_empty(dir));
    {
        auto out = TOutputFile::Open(dir + "/x.png");
        out->Write("whole", 5);
        out->Commit();
    }
    EXPECT_EQ(Slurp(dir + "/x.png"), "whole");
    EXPECT_EQ(Entries(dir), 1u);
}

TEST(OutputFileTest, KeepsTheModeOfTheFileItReplacesAndGivesNewFilesTheUmasksMode) {
    const std::string dir = TempDir("out-mode");
    const std::string existing = dir + "/existing.svg";
    std::ofstream(existing) << "old";
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    ASSERT_EQ(WriteText(existing, "new"), "");
    EXPECT_EQ(Slurp(existing), "new");
    EXPECT_EQ(ModeOf(existing), 0640u);
    // What an earlier failed call left in errno does not change what is found there.
    errno = ENOENT;
    ASSERT_EQ(WriteText(existing, "newer"), "");
    EXPECT_EQ(Slurp(existing), "newer");
    EXPECT_EQ(ModeOf(existing), 0640u);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(WriteText(dir + "/fresh.svg", "x"), "");
    EXPECT_EQ(ModeOf(dir + "/fresh.svg"), 0666u & ~mask);
}

TEST(OutputFileTest, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkKept) {
    const std::string dir = TempDir("out-link");
    fs::create_directories(dir + "/real");
    std::ofstream(dir + "/real/target.pdf") << "old";
    fs::create_symlink("real/target.pdf", dir + "/link.pdf");
    fs::create_symlink("real/later.pdf", dir + "/dangling.pdf");
    ASSERT_EQ(WriteText(dir + "/link.pdf", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/link.pdf"));
    EXPECT_EQ(Slurp(dir + "/real/target.pdf"), "new");
    // A link to a file not there yet makes that file.
    ASSERT_EQ(WriteText(dir + "/dangling.pdf", "made"), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.pdf"));
    EXPECT_EQ(Slurp(dir + "/real/later.pdf"), "made");
    EXPECT_EQ(Entries(dir + "/real"), 2u);  // no temporary file left beside the targets
}

TEST(OutputFileTest, AFifoIsWrittenDirectly) {
    const std::string dir = TempDir("out-fifo");
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Slurp(fifo); });
    const std::string error = WriteText(fifo, "through the pipe");
    reader.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(received, "through the pipe");
    EXPECT_EQ(Entries(dir), 1u);
}

TEST(OutputFileTest, FailuresNameThePathAndTheSystemsReason) {
    const std::string dir = TempDir("out-fail");
    struct TCase {
        std::string Path;
        std::string Reason;
    };
    std::vector<TCase> cases = {
        {dir + "/missing/a.png", "No such file or directory"},
        {dir, "Is a directory"},
    };
    if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "No space left on device"});
    for (const auto& c : cases) {
        const std::string error = WriteText(c.Path, std::string(100000, 'x'));
        EXPECT_NE(error.find("cannot write " + c.Path + ": " + c.Reason), std::string::npos)
            << error;
    }
    EXPECT_EQ(Entries(dir), 0u);
}

TEST(OutputFileTest, ANameAsLongAsTheFolderAllowsWorks) {
    const std::string dir = TempDir("out-long");
    const std::string path = dir + "/" + std::string(251, 'n') + ".svg";  // 255 bytes
    ASSERT_EQ(WriteText(path, "x"), "");
    EXPECT_EQ(Entries(dir), 1u);
}

TEST(OutputFileTest, AnInterruptedWriteRemovesItsTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string dir = TempDir("out-signal-" + std::to_string(sig));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallOutputCleanupOnSignals();
            try {
                auto out = TOutputFile::Open(dir + "/big.pdf");
                out->Write("begun", 5);
                ::kill(::getpid(), sig);  // as if the user pressed Ctrl-C during the write
            } catch (const EDeviceError&) {
                ::_exit(3);
            }
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST(DeviceLimitsTest, ImagesPastTheLimitsAreRefusedBeforeAnythingIsAllocated) {
    struct TCase {
        int Width, Height;
        const char* Says;
    };
    const TCase cases[] = {
        {1'000'000, 10, "at most 32767 pixels each way"},
        {10, 40000, "at most 32767 pixels each way"},
        {32750, 20000, "at most 268435456 pixels in all"},  // 655 x 400 at 4800 dpi
    };
    for (const auto& c : cases) {
        try {
            TImageDevice image(c.Width, c.Height, 96, 96);
            ADD_FAILURE() << c.Width << " x " << c.Height << " was made";
        } catch (const EDeviceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(TImageDevice(16384, 16384, 96, 96));  // exactly the pixel limit
    EXPECT_THROW(TImageDevice(10, 10, 0, 96), EDeviceError);
}

class PrinterLimitTest : public ::testing::Test {
protected:
    void TearDown() override {
        Printer().Abort();
        Printer().SetResolution(600);
        Printer().SetPaperSize(8.5, 11);
    }
};

TEST_F(PrinterLimitTest, APngJobTooLargeForAnImageDoesNotBeginAndSaysWhy) {
    const std::string dir = TempDir("printer-huge");
    Printer().SetResolution(4800);
    Printer().SetOutputFile(dir + "/page.png");
    const std::string error = ErrorOf([] { Printer().BeginDoc(); });
    EXPECT_NE(error.find("cannot print to " + dir + "/page.png"), std::string::npos) << error;
    EXPECT_NE(error.find("40800 x 52800"), std::string::npos) << error;
    EXPECT_FALSE(Printer().GetPrinting());
    EXPECT_TRUE(fs::is_empty(dir));
    // The same job as vector PDF pages is fine.
    Printer().SetOutputFile(dir + "/job.pdf");
    Printer().BeginDoc();
    Printer().GetCanvas().Rectangle(0, 0, 4800, 4800);
    Printer().EndDoc();
}

TEST(DeviceLimitsTest, AFormTooLargeForAnImagePaintsNowhereAndSaysWhyWhenAskedForItsPicture) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 1'000'000, 80);
    TPrintBarcode bc(nullptr);
    bc.SetParent(&form);
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetBounds(0, 0, 1'000'000, 80);
    form.PaintSettled();  // the control draws as usual; nothing is allocated for it
    EXPECT_NE(form.SurfaceProblem().find("at most 32767 pixels each way"), std::string::npos);
    const std::string error = ErrorOf([&] { form.SaveToPng(TempDir("huge-form") + "/f.png"); });
    EXPECT_NE(error.find("1000000 x 80"), std::string::npos) << error;
    // Back to a size an image holds, the form draws again.
    form.SetBounds(0, 0, 400, 80);
    form.PaintSettled();
    EXPECT_TRUE(form.SurfaceProblem().empty());
    form.SaveToPng(TempDir("huge-form") + "/g.png");
    bc.SetParent(nullptr);
}

TEST(DeviceLimitsTest, TextTooLargeToSetFailsTheDeviceWithItsReason) {
    TImageDevice image(100, 100, 96, 96);
    TFont font;
    font.Height = 2'000'000'000;
    image.TextOut({0, 0}, "8", font, TBrush{}, image.Extent());
    const std::string problem = image.Problem();
    EXPECT_NE(problem.find("cannot be set 2000000000 pixels high"), std::string::npos) << problem;
    const std::string dir = TempDir("huge-font");
    EXPECT_EQ(ErrorOf([&] { image.SavePng(dir + "/x.png"); }), problem);
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
