// The replay tool's own edges: its arguments, the keys file, and writes that fail.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/DataFiles.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"
#include "tools/replay/Replay.h"

namespace zenk::testing {
namespace {

constexpr replay::KeySet kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kEscape = 16;

// The message of the UsageError that the arguments give, or "" when they are accepted.
std::string RefusalOf(const std::vector<std::string>& arguments) {
    try {
        (void)replay::ParseArguments(arguments, "/opt/zenk");
    } catch (const replay::UsageError& error) {
        return error.what();
    }
    return "";
}

TEST(ReplayArguments, BadArgumentsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames takes a whole number"},
        {{"--frames", "-1"}, "--frames takes a whole number"},
        {{"--idle-ms", "0"}, "--idle-ms takes a whole number from 1"},
        {{"--lose", "3,x"}, "--lose takes a whole number"},
        {{"--desktop-bpp", "64"}, "--desktop-bpp takes a whole number from 1 to 32"},
        {{"--colour", "red"}, "unknown option --colour"},
    };
    for (const auto& c : cases) EXPECT_EQ(RefusalOf(c.arguments).rfind(c.says, 0), 0u) << c.says;

    const auto options =
        replay::ParseArguments({"--lose", "3,7", "--start-tick", "4294967295"}, "/opt/zenk");
    EXPECT_EQ(options.exeDir, "/opt/zenk");
    EXPECT_EQ(options.lose, (std::set<int>{3, 7}));
    EXPECT_EQ(options.startTick, 4294967295u);
    EXPECT_FALSE(options.help);
}

TEST(ReplayArguments, HelpIsARequestNotAnOptionWantingAValue) {
    EXPECT_TRUE(replay::ParseArguments({"--help"}, "/opt/zenk").help);
    EXPECT_TRUE(replay::ParseArguments({"--frames", "3", "--help"}, "/opt/zenk").help);
    EXPECT_NE(replay::Usage().find("--help"), std::string::npos);
}

// Only a regular file is a keys file, and only one of at most kMaxKeysFileBytes; the rest are
// refused by name, at once: the FIFO has no writer and /dev/zero has no end.
TEST(ReplayKeysFile, OnlyARegularFileWithinTheLimitIsRead) {
    TempDir dir;
#ifdef _WIN32
    const SpecialFileHold pipe = ServeNamedPipe();
    const std::string fifo = kNamedPipe;
    const std::string device = "NUL";
    // std::filesystem on Windows finds no file at a pipe's or a device's name.
    const std::string deviceSays = "no such file";
#else
    const std::string fifo = dir.File("keys.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = "/dev/zero";
    const std::string deviceSays = "not a regular file";
#endif
    // Sparse files of NUL bytes: one at the limit is read (and its junk refused), one past it
    // is not read at all.
    const std::string atLimit = dir.File("at-limit"), pastLimit = dir.File("past-limit");
    std::ofstream(atLimit).close();
    std::ofstream(pastLimit).close();
    std::filesystem::resize_file(atLimit, replay::kMaxKeysFileBytes);
    std::filesystem::resize_file(pastLimit, replay::kMaxKeysFileBytes + 1);
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {fifo, "cannot read the keys file " + fifo + ": " + deviceSays},
        {dir.Path(), "cannot read the keys file " + dir.Path() + ": not a regular file"},
        {device, "cannot read the keys file " + device + ": " + deviceSays},
        {"/nonexistent/keys.txt", "cannot read the keys file /nonexistent/keys.txt: no such file"},
        {pastLimit, "the keys file " + pastLimit + " is longer than 33554432 bytes"},
        {atLimit, "the keys file " + atLimit +
                      ", line 1: unknown key \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalOf({"--keys", c.path}).rfind(c.says, 0), 0u)
            << RefusalOf({"--keys", c.path});
}

TEST(ReplayKeysFile, LinesAreFramesAndAnySpaceSeparates) {
    const struct {
        const char* script;
        std::vector<replay::KeySet> frames;
    } cases[] = {
        {"", {}},
        {"\n", {0}},
        {"Up", {kUp}},
        {"Left\n\nRight  Escape\n", {kLeft, 0, kRight | kEscape}},
        {"Left\tDown\r\n \f\v\n", {kLeft | kDown, 0}},
        {"Up Up\n", {kUp}},
    };
    for (const auto& c : cases) EXPECT_EQ(replay::ParseKeys(c.script), c.frames) << c.script;
}

TEST(ReplayKeysFile, UnknownKeysAreShownEscapedAndCut) {
    const std::string longJunk(100'000, 'A');
    const struct {
        std::string script;
        std::string says;
    } cases[] = {
        {"Left\n\nRight  Escape\nJump\n",
         "line 4: unknown key \"Jump\" (known: Left Right Up Down Escape)"},
        {"\n\n\x01\x02\n", "line 3: unknown key \"\\x01\\x02\" ("},
        {"Left\nleft\n", "line 2: unknown key \"left\" ("},
        {"Up \"a\\\xff", "line 1: unknown key \"\\\"a\\\\\\xff\" ("},
        {std::string("Up\0Down", 7), "line 1: unknown key \"Up\\x00Down\" ("},
        {"Up " + longJunk, "line 1: unknown key \"" + longJunk.substr(0, 40) + "\"... ("},
    };
    for (const auto& c : cases) {
        try {
            (void)replay::ParseKeys(c.script);
            ADD_FAILURE() << "accepted " << c.says;
        } catch (const replay::UsageError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
        }
    }
}

class ReplayWrites : public ::testing::Test {
protected:
    void SetUp() override { WriteGameFiles(dir.Path()); }

    // The message of the WriteError that ends the run; the lines so far in `lines`.
    std::string FailureOf(replay::Options options, const replay::Output& output) {
        options.exeDir = dir.Path();
        options.frames = 5;
        try {
            replay::Run(options, output);
        } catch (const replay::WriteError& error) {
            return error.what();
        }
        return "";
    }

    replay::Output Keeper() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }

    TempDir dir;
    std::vector<std::string> lines;
};

// Root may write anywhere but under a file, or in /proc, where nothing can be made.
TEST_F(ReplayWrites, APictureFolderThatCannotTakePicturesStopsTheRunBeforeAnyLine) {
    const std::string underFile = dir.File(kShipFile) + "/pictures";
    const struct {
        std::string folder;
        std::string says;
    } cases[] = {
        {underFile, "cannot make the picture folder " + underFile + ": Not a directory"},
        {"/proc", "cannot write /proc/frame-0001.png: "},
    };
    for (const auto& c : cases) {
        replay::Options options;
        options.pngDir = c.folder;
        lines.clear();
        EXPECT_EQ(FailureOf(options, Keeper()).rfind(c.says, 0), 0u) << c.folder;
        EXPECT_EQ(lines, std::vector<std::string>{}) << c.folder;
    }
}

TEST_F(ReplayWrites, AnOutputThatFailsStopsTheRunAtThatLine) {
    int calls = 0;
    const auto failing = [&](std::string_view line) {
        if (++calls == 3) throw replay::WriteError("the output is full");
        lines.emplace_back(line);
    };
    EXPECT_EQ(FailureOf({}, failing), "the output is full");
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("frame 2 ", 0), 0u) << lines[1];
}

TEST_F(ReplayWrites, PicturesAreWrittenWholeUnderTheirNamesOnly) {
    replay::Options options;
    options.pngDir = dir.File("pictures");
    EXPECT_EQ(FailureOf(options, Keeper()), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(options.pngDir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png",
                                               "frame-0004.png", "frame-0005.png"}));
}

}  // namespace
}  // namespace zenk::testing
