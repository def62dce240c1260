// SPDX-License-Identifier: Zlib
// The executable's path: a link read whole however long, and the start-up path resolved
// through links and the working directory, never guessed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/posix/ExecutableFile.h"

namespace zenk::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under the temporary directory, holding one real file and an
// absolute link to it, and removes the folder afterwards. The tests add further links or name
// absent paths inside it, so none depends on what another left behind.
class ExecutableFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time in
        // separate processes out of each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("zenk-executable-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_ / "real");
        std::ofstream(folder_ / "real" / "Salvek1") << "program";
        fs::create_symlink(folder_ / "real" / "Salvek1", folder_ / "link");
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(ExecutableFileTest, ReadsLinksLongerThanAnyFirstGuess) {
    // 255, 256 and 257 straddle a power of two, where a buffer filled exactly could pass for a
    // whole answer; 4095 is the longest target Linux accepts, as its 4096 limit counts the ending
    // null.
    for (const std::size_t length : {1u, 255u, 256u, 257u, 4095u}) {
        const std::string target(length, 'x');
        const fs::path link = folder_ / ("long" + std::to_string(length));
        // The target need not exist: the link only stores the text, and that text must come back
        // unfollowed.
        fs::create_symlink(target, link);
        int error = 0;
        EXPECT_EQ(ReadLink(link, error), target) << length;
    }
}

TEST_F(ExecutableFileTest, SaysWhyALinkCannotBeRead) {
    int error = 0;
    EXPECT_FALSE(ReadLink(folder_ / "absent", error));
    EXPECT_EQ(error, ENOENT);
    // A file that exists but is no link has its own error, distinct from a missing one.
    EXPECT_FALSE(ReadLink(folder_ / "real" / "Salvek1", error));
    EXPECT_EQ(error, EINVAL);
}

TEST_F(ExecutableFileTest, StartedPathsLeadToTheRealFile) {
    // The temporary directory may itself be reached through links, so the expected path is
    // resolved before comparing.
    const std::string real = fs::canonical(folder_ / "real" / "Salvek1");
    const std::string base = fs::canonical(folder_);
    struct Case {
        std::string started;
        std::string workingDirectory;
    };
    // An absolute start ignores the working directory, even one that does not exist. The last case
    // climbs from base/real to base, then down again to real/Salvek1.
    for (const Case& c :
         {Case{real, "/nowhere"}, Case{base + "/link", "/"}, Case{"real/Salvek1", base},
          Case{"./link", base}, Case{"../real/Salvek1", base + "/real"}}) {
        int error = 0;
        EXPECT_EQ(ResolveStartedPath(c.started, c.workingDirectory, error), real)
            << c.started << " from " << c.workingDirectory;
    }
}

TEST_F(ExecutableFileTest, StartedPathsThatNameNothingFail) {
    struct Case {
        std::string started;
        int error;
    };
    const std::string base = fs::canonical(folder_);
    // The 5000-character name exceeds the system's limits on names and paths, so it fails for its
    // length before its absence matters.
    for (const Case& c : {Case{"", ENOENT}, Case{base + "/absent", ENOENT},
                          Case{"Salvek1", ENOENT},  // relative to the wrong folder
                          Case{base + "/" + std::string(5000, 'a'), ENAMETOOLONG}}) {
        int error = 0;
        EXPECT_FALSE(ResolveStartedPath(c.started, base, error)) << c.started.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.started.substr(0, 80);
    }
}

TEST(FindExecutablePathTest, FindsThisTestProgram) {
    std::string why;
    const auto path = FindExecutablePath(why);
    ASSERT_TRUE(path) << why;
    // Compares the files' identity, not the spelling of their paths.
    EXPECT_TRUE(fs::equivalent(*path, "/proc/self/exe"));
}

}  // namespace
}  // namespace zenk::testing
