// New output files are written unnamed and linked under their name when whole: nothing shows
// before, a file that appears meanwhile is replaced as an existing one is, and a file never
// committed leaves nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/OutputFile.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts entries of any kind, hidden names included, by walking to the default-constructed end
// iterator. A temporary left under any name would therefore raise the count, and an empty folder
// gives 0.
std::size_t Entries(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(UnnamedOutputFile, AppearsOnlyWhenCommittedAndLeavesNoTemporary) {
    const std::string dir = test::TempDir("unnamed-new");
    auto out = TOutputFile::Open(dir + "/a.png");
    out->Write("whole", 5);
    EXPECT_EQ(Entries(dir), 0u) << "nothing in the folder while it is written";
    out->Commit();
    EXPECT_EQ(Slurp(dir + "/a.png"), "whole");
    EXPECT_EQ(Entries(dir), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/a.png").c_str(), &st), 0);
    // The mask can only be read by setting one, so 022 stands in for a moment and the next call
    // puts the old mask back. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file's mode, as any new file gets";
}

TEST(UnnamedOutputFile, AFileMadeMeanwhileIsReplacedWhole) {
    const std::string dir = test::TempDir("unnamed-race");
    auto out = TOutputFile::Open(dir + "/b.png");
    out->Write("ours", 4);
    // The unnamed stream closes at the end of this statement, so its 22 bytes are in the file
    // before Commit. They are longer than "ours", so writing over them in place would leave a
    // visible tail.
    std::ofstream(dir + "/b.png") << "someone else's, longer";
    out->Commit();
    EXPECT_EQ(Slurp(dir + "/b.png"), "ours");
    EXPECT_EQ(Entries(dir), 1u) << "no temporary left beside it";
}

TEST(UnnamedOutputFile, AFileNeverCommittedLeavesNothing) {
    const std::string dir = test::TempDir("unnamed-abandoned");
    {
        // The inner scope destroys the file object uncommitted before the folder is counted.
        auto out = TOutputFile::Open(dir + "/c.png");
        out->Write("half", 4);
    }
    EXPECT_EQ(Entries(dir), 0u);
}

}  // namespace
