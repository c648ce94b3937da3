// Whatever stops barcd, nothing is lost and nothing is half-done: report, form --save, render
// and batch killed with SIGKILL at random points over existing outputs leave each old output
// as it was or the new one whole, and no other file (with named temporaries, as on a file
// system without unnamed files: none once the next run is done); a report of PNG pages
// stopped by SIGTERM takes its pages back; two batches in one folder, one overwriting and one
// resuming, both finish; read-only outputs are kept unless --force says otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "tests/support/DataFixtures.h"
#include "tests/support/TestSupport.h"

extern char** environ;

using namespace barcd;
using namespace barcd::test;
namespace fs = std::filesystem;

namespace {

constexpr int Kills = 20;

using TFiles = std::map<std::string, std::string>;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TFiles FilesIn(const std::string& dir) {
    TFiles files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = ReadBytes(e.path());
    return files;
}

void PutFiles(const std::string& dir, const TFiles& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) WriteFile(dir, name, bytes);
}

// barcd started with these arguments in dir, its output streams to /dev/null.
pid_t Start(const std::string& dir, std::vector<std::string> args,
            const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), BARCD_EXE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, BARCD_EXE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The wait status of a run to its end.
int Finish(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

struct TKillCase {
    const char* Command;
    std::vector<std::string> Args;  // run in the outputs' folder
};

class KillSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = TempDir(std::string("kill-") + info->name());
        fs::create_directories(Dir + "/out");
        Db = MakeSampleDatabase(Dir + "/out");  // where the examples look: ../out/sample.db
        fs::create_directories(Dir + "/reports");
        fs::copy_file(ExampleFile("labels-a4.json"), Dir + "/reports/labels.json");
        fs::copy_file(ExampleFile("label-form.json"), Dir + "/reports/label-form.json");
    }

    // Runs the command once into a folder holding `old` to learn what it writes, then
    // kills it with SIGKILL at random points, each time over the old outputs: every file is
    // then the old one as it was or the new one whole, and there is no other. With named
    // temporaries (as on a file system without unnamed files) the killed run's own may stay,
    // whole or not, and the next run takes them away.
    void KillAtRandom(const TKillCase& c, const TFiles& old, bool named = false) {
        SCOPED_TRACE(std::string(c.Command) + (named ? ", named temporaries" : ""));
        std::vector<std::string> env;
        if (named) env.push_back("BARCD_NAMED_TEMPORARIES=1");
        const std::string work = Dir + "/work";
        PutFiles(work, old);
        const auto begun = std::chrono::steady_clock::now();
        const int status = Finish(Start(work, c.Args, env));
        const auto took = std::chrono::steady_clock::now() - begun;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clean run failed";
        const TFiles fresh = FilesIn(work);
        ASSERT_NE(fresh, old) << "the run writes nothing new";
        std::mt19937 random(20240601u + static_cast<unsigned>(fresh.size()));
        const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(took) * 11 / 10;
        int stoppedMidway = 0;
        int linked = 0;
        // Named temporaries are the rarer case: half as many kills.
        const int kills = named ? Kills / 2 : Kills;
        for (int kill = 0; kill < kills; ++kill) {
            PutFiles(work, old);
            const pid_t pid = Start(work, c.Args, env);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, longest.count())(random)));
            ::kill(pid, SIGKILL);
            const int st = Finish(pid);
            const TFiles left = FilesIn(work);
            bool mixed = false;
            bool linking = false;
            const std::string killedTemporary = ".barcd-" + std::to_string(pid) + "-";
            for (const auto& [name, bytes] : left) {
                const auto o = old.find(name);
                const auto n = fresh.find(name);
                const bool isOld = o != old.end() && o->second == bytes;
                const bool isNew = n != fresh.end() && n->second == bytes;
                if (!isOld && !isNew && name.rfind(killedTemporary, 0) == 0) {
                    linking = true;
                    if (named) continue;
                    // Killed between linking a whole new file under a temporary name and
                    // renaming it over the old one: the two steps no system call joins.
                    bool whole = false;
                    for (const auto& [_, made] : fresh) whole = whole || made == bytes;
                    EXPECT_TRUE(whole) << "kill " << kill << ": " << name << " is not whole";
                    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                            [&](const auto& f) {
                                                return f.first.rfind(killedTemporary, 0) == 0;
                                            }),
                              1)
                        << "kill " << kill << ": more than one file on its way";
                    continue;
                }
                EXPECT_TRUE(isOld || isNew) << "kill " << kill << ": " << name
                                            << (o == old.end() && n == fresh.end()
                                                    ? " is no file of the run"
                                                    : " is neither the old file nor the new one");
                mixed = mixed || (isNew && !isOld);
            }
            if (linking) {
                // The next run that replaces a file here takes it away.
                ++linked;
                ASSERT_EQ(Finish(Start(work, c.Args, env)), 0);
                for (const auto& [name, bytes] : FilesIn(work))
                    EXPECT_NE(name.rfind(killedTemporary, 0), 0u)
                        << "kill " << kill << ": the next run left " << name;
            }
            for (const auto& [name, bytes] : old) {
                if (!fresh.count(name) || fresh.at(name) != bytes) {
                    EXPECT_TRUE(left.count(name)) << "kill " << kill << ": " << name << " is gone";
                }
            }
            stoppedMidway += WIFSIGNALED(st) && (mixed || linking || left == old);
        }
        EXPECT_GT(stoppedMidway, 0) << "no kill landed before the run ended";
        if (!named) {
            EXPECT_LE(linked, Kills / 4) << "kills fell between link and rename too often";
        }
    }

    std::string Dir;
    std::string Db;
};

TEST_F(KillSafetyTest, RenderKilledAnywhereLeavesTheOldSymbolOrTheNewOne) {
    for (const bool named : {false, true})
        KillAtRandom({"render",
                      {"render", "--type", "EAN13", "--text", "400638133393", "--dpi", "4800",
                       "--magnification", "2", "-o", "label.png"}},
                     {{"label.png", "the old label"}, {"notes.txt", "kept"}}, named);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int FormChildren = 2500;  // each run takes ten times as long under the sanitizers
#else
constexpr int FormChildren = 20000;
#endif

TEST_F(KillSafetyTest, FormSaveKilledAnywhereLeavesTheOldFileOrTheNewOne) {
    std::string children;
    for (int i = 0; i < FormChildren; ++i)
        children += std::string(i ? "," : "") + R"({"class":"TPrintBarcode","name":"C)" +
                    std::to_string(i) + R"(","properties":{"Left":)" + std::to_string(i % 400) +
                    R"(,"Text":"12345"}})";
    WriteFile(Dir, "big.json",
              R"({"barcd":"form","version":1,"object":{"class":"TForm","name":"F",)"
              R"("properties":{"Width":400,"Height":300},"children":[)" + children + "]}}");
    // Unnamed files only: the form is written in one go at the end, so few kills would find
    // a named temporary, and each run takes long under the sanitizers.
    KillAtRandom({"form --save", {"form", "../big.json", "--save", "saved.json"}},
                 {{"saved.json", "{\"an old\": \"form\"}\n"}});
}

TEST_F(KillSafetyTest, ReportKilledAnywhereLeavesTheOldPagesOrTheNewOnes) {
    for (const bool named : {false, true})
        KillAtRandom({"report to PDF", {"report", "../reports/labels.json", "-o", "labels.pdf",
                                        "--dpi", "600", "-q"}},
                     {{"labels.pdf", "%PDF- an old one"}}, named);
    TFiles oldPages;
    for (int page = 1; page <= 9; ++page)
        oldPages["page-00" + std::to_string(page) + ".png"] = "old page " + std::to_string(page);
    KillAtRandom({"report to PNG pages", {"report", "../reports/labels.json", "-o",
                                          "page-%03d.png", "--dpi", "150", "-q"}},
                 oldPages);
}

TEST_F(KillSafetyTest, BatchKilledAnywhereLeavesEveryOldFileOrItsNewOne) {
    TFiles old;
    for (int id = 1; id <= 240; id += 7) old[std::to_string(id) + ".png"] = "old " + std::to_string(id);
    for (const bool named : {false, true})
        KillAtRandom({"batch", {"batch", "--db", Db, "--table", "products", "--field", "code",
                                "--type", "EAN13", "--dpi", "600", "--out-dir", ".", "-q"}},
                     old, named);
}

// SIGTERM in the middle of a report of PNG pages: the report stops after the record in hand
// (exit 130), the pages it wrote go again, as they do when the run fails, and nothing else
// is left.
TEST_F(KillSafetyTest, AReportOfPngPagesStoppedBySigtermTakesItsPagesBack) {
    const std::string work = Dir + "/pages";
    fs::create_directories(work);
    std::ofstream(work + "/notes.txt") << "kept";
    const pid_t pid =
        Start(work, {"report", "../reports/labels.json", "-o", "page-%03d.png", "--dpi", "600", "-q"});
    ASSERT_GT(pid, 0);
    bool pageWritten = false;
    for (int i = 0; i < 20000 && !pageWritten; ++i) {
        pageWritten = fs::exists(work + "/page-002.png");
        if (!pageWritten) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(pageWritten) << "no page was written";
    ::kill(pid, SIGTERM);
    const int status = Finish(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 130) << "the report ended before it was stopped";
    std::vector<std::string> left;
    for (const auto& [name, bytes] : FilesIn(work)) left.push_back(name);
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(ReadBytes(work + "/notes.txt"), "kept");
}

// Two batches at once into one folder that holds their files already and a killed run's
// temporary: one writes every file again, the other resumes. Both finish, every file is the
// one a clean run writes, and the killed run's temporary is gone; also through named
// temporaries, as on a file system without unnamed files, where the resuming batch once
// removed the other's.
TEST_F(KillSafetyTest, TwoBatchesInOneFolderBothFinish) {
    const std::string clean = Dir + "/clean";
    fs::create_directories(clean);
    const std::vector<std::string> batch = {"batch", "--db", Db, "--table", "products", "--field",
                                            "code", "--type", "EAN13", "--dpi", "300",
                                            "--out-dir", ".", "-q", "--jobs", "2"};
    ASSERT_EQ(Finish(Start(clean, batch)), 0);
    const TFiles expected = FilesIn(clean);
    ASSERT_EQ(expected.size(), 240u);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    Finish(gone);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed files");
        const std::string work = Dir + "/both";
        // Every other file there already, as a killed run leaves them.
        TFiles old;
        bool every = false;
        for (const auto& [name, bytes] : expected)
            if ((every = !every)) old[name] = bytes;
        old[".barcd-" + std::to_string(gone) + "-Ab12Cd"] = "half of a killed run's file";
        for (int round = 0; round < 3; ++round) {
            PutFiles(work, old);
            std::vector<std::string> env;
            if (named) env.push_back("BARCD_NAMED_TEMPORARIES=1");
            std::vector<std::string> resume = batch;
            resume.push_back("--resume");
            const pid_t overwriting = Start(work, batch, env);
            const pid_t resuming = Start(work, resume, env);
            EXPECT_EQ(Finish(overwriting), 0) << "round " << round << ": the overwriting batch";
            EXPECT_EQ(Finish(resuming), 0) << "round " << round << ": the resuming batch";
            EXPECT_TRUE(FilesIn(work) == expected) << "round " << round;
        }
    }
}

// An output the user may not write is kept, the run fails with one line saying so, and
// --force replaces it; for every command that writes files.
TEST_F(KillSafetyTest, ReadOnlyOutputsAreKeptUnlessForced) {
    const std::string work = Dir + "/readonly";
    fs::create_directories(work);
    const struct {
        const char* File;
        std::string Args;
    } cases[] = {
        {"out.png", "render --type EAN13 --text 400638133393 -o out.png"},
        {"saved.json", "form ../reports/label-form.json --save saved.json"},
        {"labels.pdf", "report ../reports/labels.json -o labels.pdf -q"},
        {"design.png", "report ../reports/labels.json --design design.png -q"},
        {"palette.png", "package --bitmap palette.png"},
        {"1.png", "batch --db " + ShellQuote(Db) + " --sql 'SELECT code FROM products WHERE id = 1'"
                  " --field code --type EAN13 --out-dir . -q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const std::string file = work + "/" + c.File;
        std::ofstream(file) << "kept";
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        TCommandResult r = RunCommand("cd " + ShellQuote(work) + " && " + ShellQuote(BARCD_EXE) +
                                      " " + c.Args);
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        EXPECT_NE(r.Err.find(std::string(c.File) + " is read-only (remove it first, or use --force)"),
                  std::string::npos)
            << r.Err;
        if (c.Args.rfind("batch", 0) != 0) {  // a batch says so in its record's line
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        }
        EXPECT_EQ(ReadBytes(file), "kept");
        r = RunCommand("cd " + ShellQuote(work) + " && " + ShellQuote(BARCD_EXE) + " " + c.Args +
                       " --force");
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_NE(ReadBytes(file), "kept");
        fs::remove(file);
    }
    EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
