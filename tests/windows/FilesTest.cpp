// SPDX-License-Identifier: Zlib
// Files through the wide calls: any letter in a path, a replaced file that is not left hidden,
// a file held open that is not replaced, reads at any offset.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/os/Files.h"
#include "host/windows/Wide.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

std::vector<std::uint8_t> ReadAll(const RegularFile& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size().value_or(0)));
    EXPECT_EQ(file.ReadAt(0, bytes), bytes.size());
    return bytes;
}

TEST(WindowsFilesTest, AReplacedFileIsReadBackUnderAnyNameAndIsNotHidden) {
    TempDir dir;
    const std::string path = dir.File("Ladja é ü.bmp");
    ASSERT_EQ(ReplaceFileWith(path, std::vector<std::uint8_t>{1, 2, 3}), "");
    ASSERT_EQ(ReplaceFileWith(path, std::vector<std::uint8_t>{4, 5}), "");
    EXPECT_EQ(ReadAll(RegularFile::Open(path)), (std::vector<std::uint8_t>{4, 5}));
    const DWORD attributes = GetFileAttributesW(Widened(path).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Windows keeps a file's name while anyone has it open, so a replacement waits for the reader
// to let go: until then it fails, and the old file stays whole with nothing beside it.
TEST(WindowsFilesTest, AFileHeldOpenIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.File("data");
    ASSERT_EQ(ReplaceFileWith(path, std::vector<std::uint8_t>{1, 2, 3}), "");
    const RegularFile held = RegularFile::Open(path);
    ASSERT_TRUE(held.IsOpen());
    EXPECT_NE(ReplaceFileWith(path, std::vector<std::uint8_t>{4, 5}), "");
    EXPECT_EQ(ReadAll(held), (std::vector<std::uint8_t>{1, 2, 3}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Widened(dir.Path())))
        names.push_back(Narrowed(entry.path().filename().wstring()));
    EXPECT_EQ(names, std::vector<std::string>{"data"});
}

TEST(WindowsFilesTest, ReadsPastTheEndGiveNothing) {
    TempDir dir;
    const std::string path = dir.File("data");
    ASSERT_EQ(ReplaceFileWith(path, std::vector<std::uint8_t>{7, 8, 9}), "");
    const RegularFile file = RegularFile::Open(path);
    std::array<std::uint8_t, 4> into{};
    EXPECT_EQ(file.ReadAt(1, into), 2u);
    EXPECT_EQ(into[0], 8);
    EXPECT_EQ(file.ReadAt(3, into), 0u);
    EXPECT_EQ(file.ReadAt(1000, into), 0u);
}

}  // namespace
}  // namespace zenk::testing
