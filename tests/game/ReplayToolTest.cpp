// SPDX-License-Identifier: Zlib
// The replay tool's own edges: its arguments, the keys file, and writes that fail.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/DataFiles.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"
#include "tools/replay/Replay.h"

namespace zenk::testing {
namespace {

// One bit for each key, so the keys held in a frame combine with |: Right and Escape together are
// 2 + 16 = 18. The bits must match those that ParseKeys and RandomKeys give, since the tests
// compare whole sets.
constexpr replay::KeySet kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kEscape = 16;

// The message of the UsageError that the arguments give, or "" when they are accepted.
std::string RefusalOf(const std::vector<std::string>& arguments) {
    // Catches UsageError alone; an exception of another type leaves the helper and fails the test
    // that called it.
    try {
        (void)replay::ParseArguments(arguments, "/opt/zenk");
    } catch (const replay::UsageError& error) {
        return error.what();
    }
    return "";
}

TEST(ReplayArguments, BadArgumentsSayWhatIsWrong) {
    // Each text is the beginning of the message, so more may follow it. An empty value counts as a
    // missing one, whether written as --frames= or passed as an argument of its own. One bad entry
    // refuses the whole --lose list, and /dev/null is refused because existing is not enough: the
    // path must be a folder.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames="}, "--frames needs a value"},
        {{"--png", ""}, "--png needs a value"},
        {{"--frames", "ten"}, "--frames takes a whole number"},
        {{"--frames=-1"}, "--frames takes a whole number"},
        {{"--idle-ms", "0"}, "--idle-ms takes a whole number from 1"},
        {{"--lose", "3,x"}, "--lose takes a whole number"},
        {{"--lose-every", "0"}, "--lose-every takes a whole number from 1"},
        {{"--random-keys", "-1"}, "--random-keys takes a whole number from 0"},
        {{"--desktop-bpp", "64"}, "--desktop-bpp takes a whole number from 1 to 32"},
        {{"--colour", "red"}, "unknown option --colour"},
        {{"--frames", "3", "--colour"}, "unknown option --colour"},
        {{"--colour=red"}, "unknown option --colour"},
        {{"3"}, "unknown option 3"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--exe-dir", "/nonexistent"}, "--exe-dir /nonexistent is not a folder"},
        {{"--exe-dir=/dev/null"}, "--exe-dir /dev/null is not a folder"},
    };
    // An accepted command line fails here too, since RefusalOf then returns "" and no expected
    // text is found at its start.
    for (const auto& c : cases)
        EXPECT_EQ(RefusalOf(c.arguments).rfind(c.says, 0), 0u) << RefusalOf(c.arguments);

    // Both ways of giving a value are mixed here, with the largest numbers of 32 and 64 bits,
    // 4294967295 and 18446744073709551615, which must arrive without being cut or turned negative.
    const auto options = replay::ParseArguments(
        {"--lose", "3,7", "--start-tick=4294967295", "--frames=7", "--lose-every", "1000",
         "--random-keys=18446744073709551615", "--exe-dir=/"},
        "/opt/zenk");
    EXPECT_EQ(options.exeDir, "/");
    EXPECT_EQ(options.lose, (std::set<int>{3, 7}));
    EXPECT_EQ(options.startTick, 4294967295u);
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.loseEvery, 1000);
    EXPECT_EQ(options.randomKeys, 18446744073709551615u);
    EXPECT_FALSE(options.help);
    EXPECT_EQ(replay::ParseArguments({}, "/opt/zenk").exeDir, "/opt/zenk");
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
    // Held in a named variable so that it lives until the end of the test; a temporary would be
    // gone before the cases run.
    const SpecialFileHold pipe = ServeNamedPipe();
    const std::string fifo = kNamedPipe;
    const std::string device = "NUL";
    // std::filesystem on Windows finds no file at a pipe's or a device's name.
    const std::string deviceSays = "no such file";
#else
    const std::string fifo = dir.File("keys.fifo");
    // Stops the test on failure, because without the FIFO its case would meet a missing file
    // instead of a pipe.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = "/dev/zero";
    const std::string deviceSays = "not a regular file";
#endif
    // Sparse files of NUL bytes: one at the limit is read (and its junk refused), one past it
    // is not read at all.
    const std::string atLimit = dir.File("at-limit"), pastLimit = dir.File("past-limit");
    // resize_file needs a file that exists, so both are first created empty and then stretched.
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

TEST(ReplayKeysFile, TakesNoRandomKeysBesideIt) {
    TempDir dir;
    const std::string keys = dir.File("keys");
    std::ofstream(keys) << "Up\n";
    // A script of one line gives one frame, which shows that the file is accepted alone before it
    // is refused beside a seed.
    EXPECT_EQ(replay::ParseArguments({"--keys=" + keys}, "/").keys,
              std::vector<replay::KeySet>{kUp});
    EXPECT_EQ(RefusalOf({"--random-keys", "1", "--keys", keys}),
              "--keys and --random-keys cannot both be given");
}

TEST(ReplayKeysFile, LinesAreFramesAndAnySpaceSeparates) {
    // A newline ends a frame and does not start another: "" has no frames, "\n" has one without
    // keys, and "Up" counts although nothing ends it. The carriage return is one more space, so
    // files with either line ending read alike. A key named twice sets the same bit once, and a
    // byte-order mark at the start is dropped, leaving no frame by itself.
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
        {"\xEF\xBB\xBFUp\r\nDown", {kUp, kDown}},
        {"\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(replay::ParseKeys(c.script), c.frames) << c.script;
}

TEST(ReplayKeysFile, UnknownKeysAreShownEscapedAndCut) {
    // Far longer than a message should be: the last case expects its first 40 characters and then
    // three dots.
    const std::string longJunk(100'000, 'A');
    // The script is a std::string because one case holds a NUL, and its length of 7 (2 + 1 + 4) is
    // given since a plain literal would end after "Up". Blank lines count in the line numbers,
    // names must match in case, and quotes and backslashes are escaped so that the quoted key
    // stays readable. Part of a byte-order mark is an unknown key like any other.
    const struct {
        std::string script;
        std::string says;
    } cases[] = {
        {"Left\n\nRight  Escape\nJump\n",
         "line 4: unknown key \"Jump\" (known: Left Right Up Down Escape)"},
        {"\n\n\x01\x02\n", "line 3: unknown key \"\\x01\\x02\" ("},
        {"Left\nleft\n", "line 2: unknown key \"left\" ("},
        // A byte-order mark is one only before the first line.
        {"Up\n\xEF\xBB\xBF\n", "line 2: unknown key \"\\xef\\xbb\\xbf\" ("},
        {"\xEF\xBB", "line 1: unknown key \"\\xef\\xbb\" ("},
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

// splitmix64's first number from seed 0 is 0xe220a8397b1dcdaf: entry 7 of the sets, held for
// 1 + (0xe220a8397b1dcdaf >> 3) % 40 = 22 frames.
TEST(ReplayRandomKeys, AreSplitmix64DrawsOfTheSetsAndTheirHolds) {
    replay::RandomKeys keys(0);
    for (int frame = 1; frame <= 22; ++frame) ASSERT_EQ(keys.Next(), kUp | kRight) << frame;
    // Frame 23 needs a second draw, which from this seed gives a different set; a hold one frame
    // too long would fail here.
    EXPECT_NE(keys.Next(), kUp | kRight);
}

TEST(ReplayRandomKeys, AreTheSameForTheSameSeedAndDrawEverySetButEscape) {
    // Two generators with one seed are stepped side by side and must agree at each frame; the
    // third has another seed and has to part from them at least once.
    replay::RandomKeys keys(2026), again(2026), other(2027);
    std::set<replay::KeySet> seen;
    bool differs = false;
    // A hold lasts at most 40 frames, so 100,000 frames take at least 2,500 draws, plenty for each
    // set to turn up.
    for (int frame = 0; frame < 100'000; ++frame) {
        const replay::KeySet down = keys.Next();
        ASSERT_EQ(again.Next(), down) << frame;
        differs = differs || other.Next() != down;
        seen.insert(down);
    }
    EXPECT_TRUE(differs);
    // Comparing whole sets works both ways: a set that was never drawn fails, and so does one that
    // is not in the table.
    EXPECT_EQ(seen, std::set<replay::KeySet>(std::begin(replay::kRandomKeySets),
                                             std::end(replay::kRandomKeySets)));
}

// Runs the whole game through the tool in a fresh folder of good files, which a test may spoil
// before a run.
class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override { WriteGameFiles(dir.Path()); }

    // The run's lines in `lines`; returns its error box.
    std::optional<std::string> Run(replay::Options options) {
        // Each run starts with no lines, so a test that compares two runs must copy the first
        // one's lines. The callback stores a string of its own for each view and does not rely on
        // the view after it returns.
        options.exeDir = dir.Path();
        lines.clear();
        return replay::Run(options, [this](std::string_view line) { lines.emplace_back(line); });
    }

    TempDir dir;
    std::vector<std::string> lines;
};

TEST_F(ReplayRun, TellsTheFirstErrorBoxAndStillReportsIt) {
    // The run with the files intact shows no box, so the one that follows comes from the removed
    // ship.
    EXPECT_EQ(Run({}), std::nullopt);
    std::filesystem::remove(dir.File(kShipFile));
    const std::string says = "Cannot open file " + dir.File(kShipFile) + ".";
    // The cause, in the system's own words, goes with what the tool tells; the frame lines keep
    // the box's own text.
    const std::optional<std::string> told = Run({});
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->rfind("Zenk: " + says + " (", 0), 0u) << *told;
    EXPECT_EQ(told->back(), ')') << *told;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "error Zenk " + says);
}

TEST_F(ReplayRun, RandomKeysAndLostFramesNeedNoList) {
    replay::Options options;
    options.frames = 200;
    options.randomKeys = 7;
    options.loseEvery = 50;
    // Frame 50 is named here and is also a multiple of loseEvery. It must be lost once, not twice,
    // which is why the count ends at 5 and not 6.
    options.lose = {10, 50};
    EXPECT_EQ(Run(options), std::nullopt);
    const std::vector<std::string> first = lines;
    ASSERT_EQ(first.size(), 200u);
    // Frames 10, 50, 100, 150 and 200 were lost, and each beeped once.
    EXPECT_NE(first[199].find(" beeps 5 "), std::string::npos) << first[199];
    // The beep count on a line is the total so far: frame 10, at index 9, is the first one lost
    // and shows 1.
    EXPECT_NE(first[9].find(" beeps 1 "), std::string::npos) << first[9];
    // A line without the ship's starting place proves that the random keys reached the game and
    // moved it.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.find(" sprite 288 240 ") == std::string::npos;
    }));
    // The same options must give the same lines again, so neither the keys nor the clock may
    // depend on the real time or on the run before.
    EXPECT_EQ(Run(options), std::nullopt);
    EXPECT_EQ(lines, first);
}

// Runs that are expected to break off while writing, whether to the picture folder or to the line
// output.
class ReplayWrites : public ::testing::Test {
protected:
    void SetUp() override { WriteGameFiles(dir.Path()); }

    // The message of the WriteError that ends the run; the lines so far in `lines`.
    std::string FailureOf(replay::Options options, const replay::Output& output) {
        // Sets the folder and the five frames on its own copy of the options; what a test chose
        // besides these is kept.
        options.exeDir = dir.Path();
        options.frames = 5;
        try {
            (void)replay::Run(options, output);
        } catch (const replay::WriteError& error) {
            return error.what();
        }
        // Empty when no WriteError came. An error box that the run returns is not looked at here.
        return "";
    }

    // The callback holds a pointer to the fixture, so it must not be used after the test ends.
    replay::Output Keeper() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }

    TempDir dir;
    std::vector<std::string> lines;
};

// Root may write anywhere but under a file, or in /proc, where nothing can be made.
TEST_F(ReplayWrites, APictureFolderThatCannotTakePicturesStopsTheRunBeforeAnyLine) {
    // The ship's picture is a regular file, so no folder can be made beneath it, whatever rights
    // the user has.
    const std::string underFile = dir.File(kShipFile) + "/pictures";
    // The two folders fail at different steps: the first cannot be made, while /proc exists and
    // fails when the first picture is written. That text stops before the system's reason, which
    // is left open.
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
        // No line may have come out, not even for frame 1: a frame's picture has to be written
        // before its line is given to the output.
        EXPECT_EQ(lines, std::vector<std::string>{}) << c.folder;
    }
}

TEST_F(ReplayWrites, AnOutputThatFailsStopsTheRunAtThatLine) {
    int calls = 0;
    const auto failing = [&](std::string_view line) {
        // Throws before the line is stored, so two lines remain after three calls.
        if (++calls == 3) throw replay::WriteError("the output is full");
        lines.emplace_back(line);
    };
    EXPECT_EQ(FailureOf({}, failing), "the output is full");
    // Five frames were asked for, so a count of 3 shows that the run did not call the output again
    // after the throw. The message checked above shows that the exception came through the run
    // unchanged.
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("frame 2 ", 0), 0u) << lines[1];
}

TEST_F(ReplayWrites, PicturesAreWrittenWholeUnderTheirNamesOnly) {
    replay::Options options;
    // The folder does not exist yet; the run has to make it.
    options.pngDir = dir.File("pictures");
    EXPECT_EQ(FailureOf(options, Keeper()), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(options.pngDir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. The numbers are padded to four digits, so sorting
    // by name also sorts by frame.
    std::sort(names.begin(), names.end());
    // The list must match exactly, so a leftover file under another name, such as a half-written
    // picture, would fail the test.
    EXPECT_EQ(names, (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png",
                                               "frame-0004.png", "frame-0005.png"}));
}

}  // namespace
}  // namespace zenk::testing
