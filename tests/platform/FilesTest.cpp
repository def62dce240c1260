// SPDX-License-Identifier: Zlib
// Reading a data file whole: sizes, the limit, and what is not a file to read; writing one
// whole or not at all.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"

namespace zenk::testing {
namespace {

TEST(ReadFileBytes, ReadsTheFileUpToTheLimit) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes(100'000, 7);
    WriteFileBytes(dir.File("data"), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("data"), 1 << 20), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("data"), 10).size(), 10u);
    EXPECT_TRUE(ReadFileBytes(dir.File("data"), 0).empty());
    WriteFileBytes(dir.File("empty"), {});
    EXPECT_TRUE(ReadFileBytes(dir.File("empty"), 1 << 20).empty());
}

#ifndef _WIN32
TEST(ReadFileBytes, AFileThatSaysItIsEmptyIsReadToItsEnd) {
    // The kernel reports its own files as 0 bytes long.
    EXPECT_FALSE(ReadFileBytes("/proc/self/status", 1 << 20).empty());
}
#endif

TEST(ReadFileBytes, WhatIsNotARegularFileIsACannotOpenError) {
    TempDir dir;
#ifdef _WIN32
    // A pipe's reader would be its client; the devices' names hold in every folder.
    const SpecialFileHold pipe = ServeNamedPipe();
    const std::string locked = dir.File("locked.bmp");
    const SpecialFileHold lock = PutSpecialFile(locked, SpecialFile::LockedFile);
    const std::vector<std::string> paths = {
        dir.File("missing.bmp"), dir.Path(), kNamedPipe, "NUL", "CON", dir.File("nul"), locked};
#else
    const std::string fifo = dir.File("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a plain open for ever.
    const std::vector<std::string> paths = {dir.File("missing.bmp"), dir.Path(), fifo, "/dev/zero",
                                            "/dev/null"};
#endif
    for (const std::string& path : paths) {
        try {
            (void)ReadFileBytes(path, 1 << 20);
            ADD_FAILURE() << "read " << path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), "Cannot open file " + path);
        }
    }
}

// Only the named file is left in the folder: the hidden name it was written under is gone.
std::vector<std::string> FolderNames(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(WriteFileBytes, ReplacesTheFileWholeAndLeavesNothingBeside) {
    TempDir dir;
    WriteFileBytes(dir.File("out"), std::vector<std::uint8_t>(1000, 1));
    WriteFileBytes(dir.File("out"), {2, 3});
    EXPECT_EQ(ReadFileBytes(dir.File("out"), 1 << 20), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out"});
}

TEST(WriteFileBytes, WhatCannotBeWrittenNamesThePathAndTheReason) {
    TempDir dir;
    const std::string missing = dir.File("missing/out");
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    for (const auto& [path, reason] : {std::pair{missing, MissingFolderCause()},
                                       std::pair{folder, std::string("Is a directory")}}) {
        try {
            WriteFileBytes(path, {1});
            ADD_FAILURE() << "wrote " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write " + path + ": " + reason);
        }
    }
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace zenk::testing
