// Long runs stopped by SIGINT: batch finishes the records in hand, says how far it got and
// exits 130, and --resume completes it with every file whole; report leaves nothing; the
// pages of a long PNG report are numbered to the width of their count.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TestSupport.h"

using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

std::size_t FilesIn(const std::string& dir, const std::string& prefix = "") {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}

// Waits until the folder holds at least count files; false after a minute.
bool WaitForFiles(const std::string& dir, std::size_t count) {
    for (int i = 0; i < 1200; ++i) {
        if (FilesIn(dir) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(BarcdInterruptTest, ABatchStopsAfterTheRecordsInHandAndResumeCompletesIt) {
    const std::string dir = TempDir("interrupt-batch");
    std::string csv = "code\n";
    for (long i = 0; i < 20000; ++i) csv += std::to_string(400000000000L + 7 * i) + "\n";
    WriteFile(dir, "codes.csv", csv);
    const std::string out = dir + "/out";
    const std::vector<std::string> args = {"batch", "--csv", dir + "/codes.csv", "--field", "code",
                                           "--type", "EAN13", "--out-dir", out, "--jobs", "4"};
    std::string err;
    {
        std::vector<std::string> argv = {BARCD_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        TBackgroundRun batch(argv, dir);
        ASSERT_TRUE(WaitForFiles(out, 300)) << batch.Err();
        batch.Signal(SIGINT);
        EXPECT_EQ(batch.Wait(), 130);
        err = batch.Err();
    }
    const std::string says = "barcd: interrupted after ";
    ASSERT_EQ(err.rfind(says, 0), 0u) << err;
    const long done = std::stol(err.substr(says.size()));
    EXPECT_EQ(err, says + std::to_string(done) +
                       " of 20000 records; run the same command with --resume to go on\n");
    EXPECT_GE(done, 300);
    EXPECT_LT(done, 20000);
    // Each record reported was written whole, and nothing else is there.
    EXPECT_EQ(FilesIn(out), static_cast<std::size_t>(done));
    EXPECT_EQ(FilesIn(out, "."), 0u);

    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    std::string command;
    for (const auto& a : resume) command += ShellQuote(a) + " ";
    const TCommandResult r = RunBarcd(command);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("20000 records: " + std::to_string(20000 - done) + " written, 0 failed, " +
                         std::to_string(done) + " there already"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(FilesIn(out), 20000u);
    const TCommandResult check = RunCommand("cd " + ShellQuote(out) + " && pngcheck -q *.png");
    EXPECT_EQ(check.ExitCode, 0) << check.Out.substr(0, 2000);
}

// The sample database and a report of it, laid out as the project's folders are.
std::string ParcelReport(const std::string& root) {
    fs::create_directories(root + "/examples");
    fs::create_directories(root + "/out");
    fs::copy_file(ExampleFile("parcels-letter.json"), root + "/examples/parcels-letter.json",
                  fs::copy_options::overwrite_existing);
    MakeSampleDatabase(root + "/out");
    return root + "/examples/parcels-letter.json";
}

TEST(BarcdInterruptTest, AReportStoppedLeavesNoPageAndAFinishedOneNumbersThemToTheirCount) {
    const std::string root = TempDir("interrupt-report");
    const std::string report = ParcelReport(root);
    const std::string pages = root + "/pages";
    fs::create_directories(pages);
    std::string err;
    {
        TBackgroundRun run({BARCD_EXE, "report", report, "--dpi", "600", "-o", pages + "/p.png"},
                           root);
        ASSERT_TRUE(WaitForFiles(pages, 1)) << run.Err();
        run.Signal(SIGINT);
        EXPECT_EQ(run.Wait(), 130);
        err = run.Err();
    }
    EXPECT_EQ(err.rfind("barcd: interrupted after ", 0), 0u) << err;
    EXPECT_NE(err.find(" of 160 records: nothing was written\n"), std::string::npos) << err;
    EXPECT_EQ(FilesIn(pages), 0u);

    // 16 pages: p-01.png ... p-16.png, which sort as they print.
    const TCommandResult r = RunBarcd("report " + ShellQuote(report) + " --dpi 30 -o " +
                                      ShellQuote(pages + "/p.png"));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(FilesIn(pages), 16u);
    for (const char* name : {"p-01.png", "p-09.png", "p-10.png", "p-16.png"})
        EXPECT_TRUE(fs::exists(pages + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(pages + "/p-1.png"));
}

}  // namespace
