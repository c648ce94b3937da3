// Output files: nothing partial under the real name, permissions and links kept, devices and
// FIFOs written directly, every failure naming the path and the reason; and devices that
// refuse what they cannot hold instead of crashing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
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

// A child process that opens an output over path, writes part of it and then either dies
// of SIGKILL or waits, holding it, until its parent closes the pipe.
pid_t WriterThatStops(const std::string& path, bool named, bool killItself, int* hold = nullptr) {
    int fds[2] = {-1, -1};
    if (hold && ::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child != 0) {
        if (hold) {
            ::close(fds[0]);
            *hold = fds[1];
        }
        return child;
    }
    UseUnnamedTemporaries(!named);
    try {
        auto out = TOutputFile::Open(path);
        out->Write("half of the new", 15);
        if (killItself) ::kill(::getpid(), SIGKILL);
        if (hold) {
            ::close(fds[1]);
            char c;
            while (::read(fds[0], &c, 1) > 0) {
            }
        }
    } catch (const EDeviceError&) {
        ::_exit(3);
    }
    ::_exit(0);
}

// Replacing a file: killed before the commit, the old file is there as it was and nothing
// else, unnamed or through a temporary named for its writer; that temporary is another run's
// to remove once its writer is gone, and only then.
TEST(OutputFileTest, AWriterKilledBeforeItsCommitLeavesTheOldFileAndItsTemporaryGoesWithIt) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed files");
        const std::string dir = TempDir(std::string("out-killed-") + (named ? "named" : "unnamed"));
        const std::string file = dir + "/label.png";
        std::ofstream(file) << "the old label";
        const pid_t killed = WriterThatStops(file, named, true);
        int status = 0;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(Slurp(file), "the old label");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        if (!named) {
            EXPECT_EQ(names, std::vector<std::string>{"label.png"});
            continue;
        }
        ASSERT_EQ(names.size(), 2u);
        const std::string temporary = names[0] == "label.png" ? names[1] : names[0];
        EXPECT_EQ(temporary.rfind(".barcd-" + std::to_string(killed) + "-", 0), 0u) << temporary;
        // A writer that lives keeps its own; the killed one's goes.
        int hold = -1;
        const pid_t living = WriterThatStops(file, true, false, &hold);
        std::string theirs;
        for (int i = 0; i < 5000 && theirs.empty(); ++i) {
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename();
                if (name.rfind(".barcd-" + std::to_string(living) + "-", 0) == 0) theirs = name;
            }
            if (theirs.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(theirs.empty()) << "the living writer made no temporary";
        EXPECT_FALSE(fs::exists(dir + "/" + temporary)) << "its first temporary here swept the folder";
        EXPECT_EQ(RemoveStaleTemporaries(dir), 0);
        EXPECT_TRUE(fs::exists(dir + "/" + theirs));
        ::close(hold);
        ASSERT_EQ(::waitpid(living, &status, 0), living);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Entries(dir), 1u) << "the living writer removed its own uncommitted temporary";
        EXPECT_EQ(Slurp(file), "the old label");
    }
}

// What a sweep takes: temporaries of processes that are gone whose lock is free, and the
// older names that said no process; never one a live process holds locked (whatever number
// its name carries: a process in another namespace), nor anything else.
TEST(OutputFileTest, ASweepRemovesOnlyTemporariesOfWritersThatAreGone) {
    const std::string dir = TempDir("out-sweep");
    // A process id that is no process: one of a child that ended.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".barcd-" + std::to_string(gone) + "-aB3dE9";
    const std::string held = ".barcd-" + std::to_string(gone) + "-Zz9Yy8";
    for (const std::string& name :
         {dead, held, std::string(".barcd-Ab12Cd"), std::string(".barcd-notes.txt"),
          std::string(".barcd-12-short"), std::string("label.png")})
        std::ofstream(dir + "/" + name) << "x";
    const std::string mine = ".barcd-" + std::to_string(::getpid()) + "-Mm0Nn1";
    std::ofstream(dir + "/" + mine) << "x";
    const int lock = ::open((dir + "/" + held).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    EXPECT_EQ(RemoveStaleTemporaries(dir), 2);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{held, mine, ".barcd-notes.txt", ".barcd-12-short",
                                           "label.png"}));
    ::close(lock);
    EXPECT_EQ(RemoveStaleTemporaries(dir), 1) << "its lock let go, the held one goes too";
}

// A file the user may not write is kept, unless replacing it is asked for; then its mode
// stays. A file with other hard links is written in place: every name sees the new content.
TEST(OutputFileTest, ReadOnlyFilesAreKeptAndHardLinkedOnesWrittenInPlace) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed files");
        UseUnnamedTemporaries(!named);
        const std::string dir = TempDir(std::string("out-readonly-") + (named ? "named" : "unnamed"));
        const std::string file = dir + "/out.png";
        std::ofstream(file) << "kept";
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_EQ(WriteText(file, "new"), file + " is read-only (remove it first, or use --force)");
        EXPECT_EQ(Slurp(file), "kept");
        EXPECT_EQ(Entries(dir), 1u);
        ReplaceReadOnlyOutputs(true);
        EXPECT_EQ(WriteText(file, "forced"), "");
        ReplaceReadOnlyOutputs(false);
        EXPECT_EQ(Slurp(file), "forced");
        EXPECT_EQ(ModeOf(file), 0444u);

        const std::string a = dir + "/a.svg", b = dir + "/b.svg";
        std::ofstream(a) << "the old content, longer than the new";
        fs::create_hard_link(a, b);
        struct stat before {};
        ASSERT_EQ(::stat(a.c_str(), &before), 0);
        EXPECT_EQ(WriteText(b, "new"), "");
        EXPECT_EQ(Slurp(a), "new");
        EXPECT_EQ(Slurp(b), "new");
        struct stat after {};
        ASSERT_EQ(::stat(a.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(Entries(dir), 3u) << "no temporary left";
        UseUnnamedTemporaries(true);
    }
}

// Through named temporaries too, an existing file keeps its mode and a new one gets the
// umask's, and a file never committed leaves nothing.
TEST(OutputFileTest, NamedTemporariesKeepModesAndLeaveNothing) {
    UseUnnamedTemporaries(false);
    const std::string dir = TempDir("out-named");
    std::ofstream(dir + "/old.pdf") << "old";
    ASSERT_EQ(::chmod((dir + "/old.pdf").c_str(), 0640), 0);
    EXPECT_EQ(WriteText(dir + "/old.pdf", "new"), "");
    EXPECT_EQ(ModeOf(dir + "/old.pdf"), 0640u);
    EXPECT_EQ(WriteText(dir + "/fresh.pdf", "x"), "");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir + "/fresh.pdf"), 0666u & ~mask);
    {
        auto out = TOutputFile::Open(dir + "/never.pdf");
        out->Write("half", 4);
        EXPECT_EQ(fs::path(out->WritingPath()).filename().string().rfind(
                      ".barcd-" + std::to_string(::getpid()) + "-", 0),
                  0u);
    }
    EXPECT_EQ(Entries(dir), 2u);
    UseUnnamedTemporaries(true);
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
