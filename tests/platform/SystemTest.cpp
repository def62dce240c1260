// SPDX-License-Identifier: Zlib
// Keyboard, clock, beep, counter and file names, as the host answers them.

#include "platform/System.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

using SystemTest = HostTest;

TEST_F(SystemTest, KeyStateHasTheDownBitAndThePressedSinceLastQueryBit) {
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
    host.PressKey(VK_LEFT);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_LEFT)), 0x8001);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_LEFT)), 0x8000);
    // A tap between two queries still counts as pressed, once.
    host.ReleaseKey(VK_LEFT);
    host.PressKey(VK_LEFT);
    host.ReleaseKey(VK_LEFT);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
    // Each key has its own record.
    host.PressKey(VK_ESCAPE);
    EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(100000), 0);
}

TEST_F(SystemTest, ClockCounterAndBeepComeFromTheHost) {
    host.SetMilliseconds(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    host.AdvanceMilliseconds(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    host.SetCounterFrequency(2'000'000);
    host.SetCounter(-5);
    std::int64_t value = 0;
    EXPECT_TRUE(QueryPerformanceFrequency(&value));
    EXPECT_EQ(value, 2'000'000);
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value, -5);
    MessageBeep(0);
    EXPECT_EQ(host.Beeps(), 1);
}

TEST_F(SystemTest, ProgramFolderComesFromTheExecutablePath) {
    host.SetExecutablePath("/usr/games/zenk/Salvek1");
    EXPECT_EQ(ParamStr(0), "/usr/games/zenk/Salvek1");
    EXPECT_EQ(ParamStr(1), "");
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/games/zenk/Salvek1", "/usr/games/zenk/"},
        {"/Salvek1", "/"},
        {"Salvek1", ""},
        {"/a/b/", "/a/b/"},
#ifdef _WIN32
        // Either slash ends a folder, and so does a drive's colon.
        {"C:\\Games\\Zenk\\Salvek1.exe", "C:\\Games\\Zenk\\"},
        {"C:/Games\\Zenk/Salvek1.exe", "C:/Games\\Zenk/"},
        {"C:Salvek1.exe", "C:"},
#else
        {"/c:/odd:name", "/c:/"},  // a colon is an ordinary character here
#endif
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace zenk::testing
