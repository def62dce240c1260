// SPDX-License-Identifier: Zlib
// The running program as Windows knows it: the module's own path, and its name without the
// folder and ".exe".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/os/Program.h"
#include "host/windows/Wide.h"

namespace zenk::testing {
namespace {

TEST(ProgramTest, FindsThisTestProgramByItsFullPath) {
    std::string why;
    const auto path = FindExecutablePath(why);
    ASSERT_TRUE(path) << why;
    const std::filesystem::path file(Widened(*path));
    EXPECT_TRUE(file.is_absolute()) << *path;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << *path;
    EXPECT_EQ(file.filename(), "host_tests.exe");
    EXPECT_STREQ(ProgramName(), "host_tests");
}

}  // namespace
}  // namespace zenk::testing
