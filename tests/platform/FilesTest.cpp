// Reading a data file whole: sizes, the limit, and what is not a file to read.

#include <sys/stat.h>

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

TEST(ReadFileBytes, WhatIsNotARegularFileIsACannotOpenError) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a plain open for ever.
    for (const std::string& path : {dir.File("missing.bmp"), dir.Path(), fifo,
                                    std::string("/dev/zero"), std::string("/dev/null")}) {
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
