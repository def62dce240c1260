// Reading a data file whole: sizes, the limit, and what cannot be read.

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tools/pictures/Pictures.h"

namespace zenk::testing {
namespace {

TEST(ReadFileBytes, ReadsTheFileUpToTheLimit) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes(100'000, 7);
    pictures::WriteFileBytes(dir.File("data"), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("data"), 1 << 20), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("data"), 10).size(), 10u);
    EXPECT_TRUE(ReadFileBytes(dir.File("data"), 0).empty());
    pictures::WriteFileBytes(dir.File("empty"), {});
    EXPECT_TRUE(ReadFileBytes(dir.File("empty"), 1 << 20).empty());
}

TEST(ReadFileBytes, AFileThatSaysItIsEmptyIsReadToItsEnd) {
    // The kernel reports its own files as 0 bytes long.
    EXPECT_FALSE(ReadFileBytes("/proc/self/status", 1 << 20).empty());
}

TEST(ReadFileBytes, WhatCannotBeReadIsACannotOpenError) {
    TempDir dir;
    for (const std::string& path : {dir.File("missing.bmp"), dir.Path()}) {
        try {
            (void)ReadFileBytes(path, 1 << 20);
            ADD_FAILURE() << "read " << path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), "Cannot open file " + path);
        }
    }
}

}  // namespace
}  // namespace zenk::testing
