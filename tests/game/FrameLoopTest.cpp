// SPDX-License-Identifier: Zlib
// The game on the headless host: start-up, the frame gate, the scrolling strips, the lost
// primary and teardown.

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "display/Ref.h"
#include "game/DataFiles.h"
#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"
#include "tools/pictures/JpegWriter.h"

namespace zenk::testing {
namespace {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteGameFiles(dir.Path());
        host.SetMillisecondsStep(1);
    }

    // Runs the game until `pages` pages were shown, calling `between` at every loop turn, and
    // keeps the background surface's pixels while the form still lives.
    void RunUntilPages(int pages, std::function<void()> between = nullptr) {
        host.SetPollHook([this, pages, between] {
            if (background.empty() && Form1 != nullptr && Form1->Background() != nullptr) {
                IDirectDrawSurface* surface = Form1->Background();
                background.assign(surface->Bits(), surface->Bits() + 640 * 480);
            }
            if (between) between();
            if (host.Presents() >= pages) Application->Terminate();
        });
        Salvek1();
    }

    // The page as the background shifted down by `offset`, ignoring the ship's rectangle.
    void ExpectScrolledBy(const HeadlessHost::CapturedPage& page, int offset) {
        for (int y = 0; y < 480; ++y) {
            const int row = (y - offset + 480) % 480;
            for (int x = 0; x < 640; x += 7) {
                if (x >= 288 && x < 352 && y >= 240 && y < 288) continue;
                ASSERT_EQ(page.At(x, y), background[row * 640 + x])
                    << "offset " << offset << " at " << x << "," << y;
            }
        }
    }

    TempDir dir;
    HeadlessHost host{dir.File("Salvek1")};
    std::vector<std::uint8_t> background;
};

TEST_F(GameTest, TakesTheScreenAndScrollsTheBackgroundDownFiveRowsAFrame) {
    RunUntilPages(4);
    EXPECT_TRUE(host.ErrorBoxes().empty());
    ASSERT_EQ(host.Pages().size(), 4u);
    // The first flip shows what activation composed, at offset 0: the whole picture at (0, 0).
    for (int k = 0; k < 4; ++k) ExpectScrolledBy(host.Pages()[k], 5 * k);
    EXPECT_FALSE(host.FullScreen()) << "the display is given back at the end";
    EXPECT_FALSE(host.WindowOpen());
}

TEST_F(GameTest, TheShipIsDrawnOverTheBackgroundWithItsHoleTransparent) {
    RunUntilPages(2);
    const auto& page = host.Pages()[1];  // offset 5, ship still at (288, 240)
    EXPECT_NE(page.At(290, 242), background[(242 - 5) * 640 + 290]);
    EXPECT_EQ(page.At(320, 264), background[(264 - 5) * 640 + 320]);
}

TEST_F(GameTest, FramesComeAtMostEvery30MillisecondsAcrossAClockWrap) {
    host.SetMilliseconds(0xFFFFFFFFu - 40);
    std::vector<std::uint32_t> ticks;
    RunUntilPages(4, [&] {
        if (Form1 != nullptr && (ticks.empty() || ticks.back() != Form1->LastTick()) &&
            Form1->LastTick() != 0)
            ticks.push_back(Form1->LastTick());
    });
    // Every idle call reads the clock once and it moves 1 ms per reading, so frames come
    // exactly 30 ms apart; the third wraps past 2^32.
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[1] - ticks[0], 30u);
    EXPECT_EQ(ticks[2] - ticks[1], 30u);
    EXPECT_LT(ticks[2], ticks[0]) << "the clock wrapped";
}

TEST_F(GameTest, ALostPrimaryBeepsRestoresAndTheFrameGoesOn) {
    int lostAt = -1;
    RunUntilPages(4, [&] {
        if (host.Presents() == 2 && lostAt < 0) {
            lostAt = host.Presents();
            host.SetPresentationLost(true);
        }
    });
    EXPECT_EQ(host.Beeps(), 1);
    EXPECT_EQ(host.Restores(), 1);
    // The frame whose flip was lost still scrolled and composed: the page shown next is the
    // one composed after it, two steps on.
    ASSERT_EQ(host.Pages().size(), 4u);
    ExpectScrolledBy(host.Pages()[1], 5);
    ExpectScrolledBy(host.Pages()[2], 15);
}

TEST_F(GameTest, TeardownReleasesEachDisplayObjectOnceAfterTheSprites) {
    // A reference of the test's own to each, so each outlives the game by exactly that one.
    Ref<IDirectDraw> directDraw;
    Ref<IDirectDrawSurface> primary;
    Ref<IDirectDrawSurface> backgroundSurface;
    auto share = [](auto& ref, auto* object) {
        object->AddRef();
        ref.Attach(object);
    };
    RunUntilPages(1, [&] {
        if (!directDraw && Form1 != nullptr && Form1->Primary() != nullptr) {
            share(directDraw, Form1->DirectDraw());
            share(primary, Form1->Primary());
            share(backgroundSurface, Form1->Background());
        }
    });
    ASSERT_TRUE(directDraw);
    EXPECT_EQ(primary.Detach()->Release(), 0u);
    EXPECT_EQ(backgroundSurface.Detach()->Release(), 0u);
    EXPECT_EQ(directDraw.Detach()->Release(), 0u);
}

TEST_F(GameTest, ASmallerBackgroundFillsTheTopLeftAndLeavesTheRestWhite) {
    WriteFileBytes(dir.File(kBackgroundFile),
                   pictures::EncodeJpeg(BackgroundPicture(320, 240), {.quality = 95}));
    RunUntilPages(1);
    const auto& page = host.Pages()[0];
    EXPECT_EQ(page.palette[page.At(639, 0)], 0xFFFFFFu);
    EXPECT_EQ(page.palette[page.At(100, 479)], 0xFFFFFFu);
    EXPECT_NE(page.palette[page.At(100, 100)], 0xFFFFFFu);
}

// How the box names a missing file: by its full path.
const std::string kMissingText = std::string("Cannot open file ") + kTempRoot;

struct BadFile {
    const char* name;
    const char* file;
    std::vector<std::uint8_t> bytes;  // empty and `missing`: no file at all
    bool missing;
    std::string textStart;
    const char* cause;  // what the host hears besides the box; nullptr: the system's own words
    friend void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }
};

class BadDataTest : public GameTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadDataTest, ShowsOneErrorBoxAndNeverMakesAFrame) {
    const BadFile& bad = GetParam();
    if (bad.missing) {
        std::filesystem::remove(dir.File(bad.file));
    } else {
        WriteFileBytes(dir.File(bad.file), bad.bytes);
    }
    int turns = 0;
    host.SetPollHook([&] {
        if (++turns == 200) Application->Terminate();
    });
    Salvek1();
    ASSERT_EQ(host.ErrorBoxes().size(), 1u);
    EXPECT_EQ(host.ErrorBoxes()[0].caption, "Zenk");
    EXPECT_EQ(host.ErrorBoxes()[0].text.rfind(bad.textStart, 0), 0u) << host.ErrorBoxes()[0].text;
    EXPECT_EQ(host.ErrorBoxes()[0].text.back(), '.');
    if (bad.cause != nullptr) {
        EXPECT_EQ(host.ErrorBoxes()[0].cause, bad.cause);
    } else {
        EXPECT_FALSE(host.ErrorBoxes()[0].cause.empty());
    }
    EXPECT_EQ(host.Presents(), 0);
    EXPECT_FALSE(host.FullScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDataTest,
    ::testing::Values(
        BadFile{"MissingBackground", kBackgroundFile, {}, true, kMissingText, nullptr},
        BadFile{"EmptyBackground", kBackgroundFile, {}, false, "JPEG error #", "Empty input file"},
        BadFile{"GarbageBackground",
                kBackgroundFile,
                {'n', 'o', 'p', 'e'},
                false,
                "JPEG error #",
                "Not a JPEG file: starts with 0x6e 0x6f"},
        BadFile{"MissingShip", kShipFile, {}, true, kMissingText, nullptr},
        BadFile{"ShortShip",
                kShipFile,
                {'B', 'M', 0, 0},
                false,
                "Stream read error",
                "The file holds 4 bytes; its file header needs 14"},
        BadFile{"NotABitmap", kShipFile, std::vector<std::uint8_t>(64, 'x'), false,
                "Bitmap image is not valid", "Not a bitmap file: starts with 0x78 0x78"}),
    [](const auto& info) { return info.param.name; });

// A data file's name taken by a pipe, a folder or a device: the loader refuses it at once (a
// pipe without a writer must not hold the game), with the message of a missing file and
// what follows one: no ship, no frame.
class SpecialDataTest : public GameTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, SpecialFile>> {
};

TEST_P(SpecialDataTest, IsRefusedAsAMissingFileIs) {
    const std::string path = dir.File(std::get<0>(GetParam()));
    const SpecialFileHold held = PutSpecialFile(path, std::get<1>(GetParam()));
    int turns = 0;
    int ships = -1;
    host.SetPollHook([&] {
        if (Form1 != nullptr && Form1->Sprites() != nullptr) ships = Form1->Sprites()->Count();
        if (++turns == 200) Application->Terminate();
    });
    Salvek1();
    ASSERT_EQ(host.ErrorBoxes().size(), 1u);
    EXPECT_EQ(host.ErrorBoxes()[0].caption, "Zenk");
    EXPECT_EQ(host.ErrorBoxes()[0].text, "Cannot open file " + path + ".");
    EXPECT_EQ(ships, 0);
    EXPECT_EQ(host.Presents(), 0);
    EXPECT_FALSE(host.FullScreen());
}

std::string SpecialDataName(
    const ::testing::TestParamInfo<std::tuple<const char*, SpecialFile>>& info) {
    const std::string file = std::get<0>(info.param);
    return std::string(file == kShipFile ? "Ship" : "Background") + "As" +
           kSpecialFileNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialDataTest,
                         ::testing::Combine(::testing::Values(kBackgroundFile, kShipFile),
                                            ::testing::ValuesIn(kSpecialFiles)),
                         SpecialDataName);

TEST_F(GameTest, WithoutAWindowNothingIsDrawnAndNothingCrashes) {
    host.SetWindowFails(true);
    int turns = 0;
    host.SetPollHook([&] {
        if (++turns == 100) Application->Terminate();
    });
    Salvek1();
    EXPECT_EQ(host.Presents(), 0);
}

}  // namespace
}  // namespace zenk::testing

namespace zenk::testing {
namespace {

// Without a performance counter the stopwatch, and so the form's creation, fails at its first
// step; activation then stops with an error instead of using the sprite set never made.
TEST_F(GameTest, AMachineWithoutACounterShowsTheErrorsAndMakesNoFrame) {
    host.SetCounterFrequency(0);
    int turns = 0;
    host.SetPollHook([&] {
        if (++turns == 100) Application->Terminate();
    });
    Salvek1();
    ASSERT_EQ(host.ErrorBoxes().size(), 2u);
    EXPECT_EQ(host.ErrorBoxes()[0].text, "Floating point division by zero.");
    EXPECT_EQ(host.ErrorBoxes()[1].text, "The game form was not created completely.");
    EXPECT_EQ(host.Presents(), 0);
    EXPECT_FALSE(host.FullScreen());
}

}  // namespace
}  // namespace zenk::testing
