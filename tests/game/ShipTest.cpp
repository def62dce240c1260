// SPDX-License-Identifier: Zlib
// The player's ship and the scripted run: key scripts in, frame lines out.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/DataFiles.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"
#include "tools/replay/Replay.h"

namespace zenk::testing {
namespace {

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { WriteGameFiles(dir.Path()); }

    // The lines of a run with the given key script (one line a frame).
    std::vector<std::string> Run(const std::string& script, int frames,
                                 replay::Options options = {}) {
        options.exeDir = dir.Path();
        options.frames = frames;
        options.keys = replay::ParseKeys(script);
        std::vector<std::string> lines;
        replay::Run(options, [&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }

    // A frame line up to the end of the ship's fields: the ship is the first sprite, and any
    // other sprites' fields follow it.
    static std::string ThroughShip(const std::string& line) {
        const auto at = line.find(" sprite ");
        return at == std::string::npos ? line : line.substr(0, line.find(" sprite ", at + 1));
    }
    // "X Y SPEEDX SPEEDY" of the ship on a frame line.
    static std::string Ship(const std::string& line) {
        const std::string head = ThroughShip(line);
        const auto at = head.find(" sprite ");
        return at == std::string::npos ? "" : head.substr(at + 8);
    }
    static std::vector<std::string> Ships(const std::vector<std::string>& lines) {
        std::vector<std::string> ships;
        for (const auto& line : lines)
            if (line.rfind("frame ", 0) == 0) ships.push_back(Ship(line));
        return ships;
    }

    TempDir dir;
};

TEST_F(ReplayTest, ReportsEachFrameWithClockOffsetBeepsAndTheShip) {
    auto lines = Run("", 3);
    std::transform(lines.begin(), lines.end(), lines.begin(), ThroughShip);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "frame 1 tick 1000 offset 5 beeps 0 sprite 288 240 0 0",
                         "frame 2 tick 1030 offset 10 beeps 0 sprite 288 240 0 0",
                         "frame 3 tick 1060 offset 15 beeps 0 sprite 288 240 0 0",
                     }));
}

TEST_F(ReplayTest, OffsetComesBackEvery96FramesAndLostFramesBeep) {
    replay::Options options;
    options.lose = {2, 50};
    const auto lines = Run("", 97, options);
    ASSERT_EQ(lines.size(), 97u);
    EXPECT_EQ(lines[95].substr(0, lines[95].find(" beeps")), "frame 96 tick 3850 offset 0");
    EXPECT_NE(lines[96].find("offset 5 beeps 2"), std::string::npos) << lines[96];
    EXPECT_NE(lines[1].find("beeps 1"), std::string::npos) << lines[1];
}

TEST_F(ReplayTest, ClockWrapBetweenFramesStillGivesThirtyMilliseconds) {
    replay::Options options;
    options.startTick = 4294967286u;  // 2^32 - 10
    const auto lines = Run("", 2, options);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("frame 1 tick 4294967286 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("frame 2 tick 20 ", 0), 0u) << lines[1];
}

struct KeyCase {
    const char* name;
    const char* script;
    int frames;
    std::vector<std::string> ships;  // "X Y SPEEDX SPEEDY" after each frame
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class ShipKeysTest : public ReplayTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ShipKeysTest, KeysChangeTheSpeedByTwoWithinTen) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(Ships(Run(c.script, c.frames)), c.ships);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ShipKeysTest,
    ::testing::Values(
        KeyCase{"RightSevenFramesThenDrift",
                "Right\nRight\nRight\nRight\nRight\nRight\nRight\n",
                9,
                {"290 240 2 0", "294 240 4 0", "300 240 6 0", "308 240 8 0", "318 240 10 0",
                 "328 240 10 0", "338 240 10 0", "348 240 10 0", "358 240 10 0"}},
        KeyCase{"UpAndDown",
                "Up\nUp\nDown\n",
                4,
                {"288 238 0 -2", "288 234 0 -4", "288 232 0 -2", "288 230 0 -2"}},
        KeyCase{"LeftWinsOverUp", "Left Up\n", 1, {"286 240 -2 0"}},
        KeyCase{"LeftWinsOverRight", "Right Left\n", 1, {"286 240 -2 0"}},
        // Right, taken in frame 1, is held on under Left: no new press is left over for frame 3.
        KeyCase{"HeldKeyIsNotPressedAgain",
                "Right\nLeft Right\n\n",
                3,
                {"290 240 2 0", "290 240 0 0", "290 240 0 0"}},
        // Right pressed with Left and never queried while down still counts once, after.
        KeyCase{"PressesNoFrameTookCountAfterTheRelease",
                "Left Right\n\n\n",
                3,
                {"286 240 -2 0", "286 240 0 0", "286 240 0 0"}},
        KeyCase{"APressUnderAHeldKeyIsKept",
                "Left\nLeft Right\nLeft\n\n",
                4,
                {"286 240 -2 0", "282 240 -4 0", "276 240 -6 0", "272 240 -4 0"}},
        // Back after a line without it, Right is a new press, kept under Left until frame 5.
        KeyCase{"AKeyBackAfterAGapIsPressedAgain",
                "Right\nLeft Right\nLeft\nLeft Right\n\n",
                5,
                {"290 240 2 0", "290 240 0 0", "288 240 -2 0", "284 240 -4 0", "282 240 -2 0"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReplayTest, RightHeldStopsTheShipAgainstTheRightEdge) {
    std::string script;
    for (int i = 0; i < 40; ++i) script += "Right\n";
    const auto ships = Ships(Run(script, 40));
    ASSERT_EQ(ships.size(), 40u);
    // 288 + 2 + 4 + 6 + 8 then 10 a frame reaches 578: past 640 - 64, so back to 576.
    const auto edge = std::find(ships.begin(), ships.end(), "576 240 0 0");
    ASSERT_NE(edge, ships.end());
    EXPECT_EQ(*(edge - 1), "568 240 10 0");
    // Held against the edge, each frame steps 2 past it and is put back.
    for (auto it = edge; it != ships.end(); ++it) EXPECT_EQ(*it, "576 240 0 0");
}

TEST_F(ReplayTest, TurningFromTenToMinusTenTakesTenFramesOfLeft) {
    std::string script = "Right\nRight\nRight\nRight\nRight\n";
    for (int i = 0; i < 10; ++i) script += "Left\n";
    const auto ships = Ships(Run(script, 15));
    ASSERT_EQ(ships.size(), 15u);
    EXPECT_EQ(ships[4], "318 240 10 0");
    EXPECT_EQ(ships[9], "338 240 0 0");
    EXPECT_EQ(ships[13], "318 240 -8 0");
    EXPECT_EQ(ships[14], "308 240 -10 0");
}

TEST_F(ReplayTest, EscapeClosesOnlyOnceNoArrowCountsAsPressed) {
    const auto lines = Run("Left Escape\nEscape\nRight\n", 10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Ship(lines[0]), "286 240 -2 0");
    // The frame that closes is completed: the ship moved and the offset advanced.
    EXPECT_EQ(ThroughShip(lines[1]), "frame 2 tick 1030 offset 10 beeps 0 sprite 284 240 -2 0");
    EXPECT_EQ(lines[2], "closed");
}

TEST_F(ReplayTest, AMissingShipGivesOneErrorLineAndNoFrame) {
    std::filesystem::remove(dir.File(kShipFile));
    const auto lines = Run("", 5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "error Zenk Cannot open file " + dir.File(kShipFile) + ".");
}

TEST_F(ReplayTest, TheWorkingDirectoryPlaysNoPart) {
    TempDir elsewhere;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    const auto lines = Run("", 1);
    std::filesystem::current_path(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("frame 1 ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace zenk::testing
