// SPDX-License-Identifier: Zlib
// The page on the screen: every index through the lookup, scaled up by a whole factor where the
// screen is larger, down where it is smaller, always whole and centred, nothing outside the
// picture touched.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "host/PageConvert.h"

namespace zenk::testing {
namespace {

constexpr std::uint32_t kUntouched = 0xEEEEEEEEu;

// A lookup whose every entry differs from the others and from kUntouched, in each of its four
// bytes: the wide paths look entries up a byte or a half at a time, and a byte that was the same
// in every entry would hide a wrong pick of it.
PageLookup DistinctLookup() {
    PageLookup lookup;
    for (std::uint32_t i = 0; i < 256; ++i)
        lookup[i] = ((i ^ 0xA5u) << 24) | (((i * 7 + 3) & 0xFFu) << 16) | (i << 8) | (255 - i);
    return lookup;
}

// An 8-bit page with every row different and a pitch wider than its rows; wide enough for the
// converter's sixteen-pixel steps and a tail. Its first pixel is `lead` bytes into its buffer.
class TestPage {
public:
    TestPage(std::int32_t width, std::int32_t height, std::int32_t pitch, std::int32_t lead = 0)
        : bytes_(static_cast<std::size_t>(lead + pitch * height), 0xFF),
          palette_{},
          page_{bytes_.data() + lead, width, height, pitch, &palette_} {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                bytes_[static_cast<std::size_t>(lead + y * pitch + x)] =
                    static_cast<std::uint8_t>(x * 7 + y * 31);
    }
    [[nodiscard]] const Page& Get() const { return page_; }
    [[nodiscard]] std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return page_.pixels[y * page_.pitch + x];
    }

private:
    std::vector<std::uint8_t> bytes_;
    PaletteRgb palette_;
    Page page_;
};

// A 32-bit screen whose rows are `pitch` bytes, by default not a multiple of 4, every pixel
// kUntouched to begin with and the bytes past each row, and the `lead` bytes before the first,
// zero.
class Screen {
public:
    Screen(std::int32_t width, std::int32_t height, std::int32_t padding = 3, std::int32_t lead = 0)
        : pitch_(width * 4 + padding),
          lead_(lead),
          bytes_(static_cast<std::size_t>(lead + pitch_ * height)) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) Set(x, y, kUntouched);
    }
    void* Pixels() { return bytes_.data() + lead_; }
    [[nodiscard]] std::int32_t Pitch() const { return pitch_; }
    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, bytes_.data() + Offset(x, y), sizeof pixel);
        return pixel;
    }

private:
    void Set(std::int32_t x, std::int32_t y, std::uint32_t pixel) {
        std::memcpy(bytes_.data() + Offset(x, y), &pixel, sizeof pixel);
    }
    [[nodiscard]] std::size_t Offset(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(lead_ + y * pitch_ + x * 4);
    }
    std::int32_t pitch_;
    std::int32_t lead_;
    std::vector<std::uint8_t> bytes_;
};

struct Case {
    const char* name;
    std::int32_t width;  // of the screen; the page is 37 x 6
    std::int32_t height;
    std::int32_t scale;  // what the screen should show
    std::int32_t shrink;
    std::int32_t left;
    std::int32_t top;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ConvertPageTest : public ::testing::TestWithParam<Case> {};

// The levels this processor can run.
std::vector<CpuLevel> Levels() {
    std::vector<CpuLevel> levels;
    for (CpuLevel level : kEveryCpuLevel)
        if (CpuLevelAvailable(level)) levels.push_back(level);
    return levels;
}

TEST_P(ConvertPageTest, ShowsEachPagePixelAsABlockAndLeavesTheRestAlone) {
    const Case& c = GetParam();
    const TestPage page(37, 6, 41);
    const PageLookup lookup = DistinctLookup();
    for (CpuLevel level : Levels()) {
        SCOPED_TRACE(CpuLevelName(level));
        Screen screen(c.width, c.height);
        ConvertPage(page.Get(), lookup, screen.Pixels(), screen.Pitch(), c.width, c.height, level);
        // The picture in screen blocks: each a page pixel, or the top-left one of its block.
        const std::int32_t blocksX = (37 + c.shrink - 1) / c.shrink;
        const std::int32_t blocksY = (6 + c.shrink - 1) / c.shrink;
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                const std::int32_t blockX = x >= c.left ? (x - c.left) / c.scale : -1;
                const std::int32_t blockY = y >= c.top ? (y - c.top) / c.scale : -1;
                const bool inside =
                    blockX >= 0 && blockX < blocksX && blockY >= 0 && blockY < blocksY;
                const std::uint32_t expected =
                    inside ? lookup[page.At(blockX * c.shrink, blockY * c.shrink)] : kUntouched;
                ASSERT_EQ(screen.At(x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

// Every index at every place in a sixty-four-pixel step, so that each entry of the lookup is
// picked through every lane of the wide paths, unscaled and doubled (whose lanes are looked up
// out of order).
TEST(ConvertPageIndicesTest, EveryIndexInEveryLaneOnEveryPath) {
    constexpr std::int32_t kWidth = 256 + 16 + 5;
    constexpr std::int32_t kHeight = 65;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth * kHeight));
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            bytes[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(x + y);
    const PaletteRgb palette{};
    const Page page{bytes.data(), kWidth, kHeight, kWidth, &palette};
    const PageLookup lookup = DistinctLookup();
    for (const std::int32_t scale : {1, 2})
        for (CpuLevel level : Levels()) {
            SCOPED_TRACE(CpuLevelName(level));
            const std::int32_t width = kWidth * scale;
            const std::int32_t height = kHeight * scale;
            Screen screen(width, height);
            ConvertPage(page, lookup, screen.Pixels(), screen.Pitch(), width, height, level);
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(screen.At(x, y),
                              lookup[static_cast<std::uint8_t>(x / scale + y / scale)])
                        << "scale " << scale << ", at " << x << ", " << y;
        }
}

// A lookup that differs from the one before in a single entry is the one shown, on every path
// and whichever entry it is: a variant that keeps tables made from the last lookup must see the
// change. Every index comes first and second in a pair of neighbours.
TEST(ConvertPageIndicesTest, ALookupChangedInOneEntryIsTheOneShown) {
    constexpr std::int32_t kWidth = 257;
    constexpr std::int32_t kHeight = 2;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth * kHeight));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const PaletteRgb palette{};
    const Page page{bytes.data(), kWidth, kHeight, kWidth, &palette};
    const PageLookup before = DistinctLookup();
    for (CpuLevel level : Levels())
        for (const std::size_t entry : {0, 1, 128, 255}) {
            const PageLookup after = [&] {
                PageLookup changed = before;
                changed[entry] = ~changed[entry];
                return changed;
            }();
            for (const PageLookup* lookup : {&before, &after}) {
                Screen screen(kWidth, kHeight);
                ConvertPage(page, *lookup, screen.Pixels(), screen.Pitch(), kWidth, kHeight, level);
                for (std::int32_t y = 0; y < kHeight; ++y)
                    for (std::int32_t x = 0; x < kWidth; ++x)
                        ASSERT_EQ(screen.At(x, y), (*lookup)[bytes[y * kWidth + x]])
                            << CpuLevelName(level) << ", entry " << entry << " changed, at " << x
                            << ", " << y;
            }
        }
}

// Every variant gives the plain one's bytes at every scale, with the picture's right edge at
// every place in a vector step: page widths around the steps, screens of odd sizes so that
// the picture sits off centre by a pixel, and the page and the screen starting at every byte
// of a vector's alignment, so that no step relies on aligned rows.
TEST(ConvertPageVariantsTest, EveryVariantGivesThePlainPixelsAtEveryScale) {
    struct Leads {
        std::int32_t page;
        std::int32_t screen;
    };
    for (const std::int32_t pageWidth : {1, 7, 8, 9, 15, 16, 17, 23, 33, 47, 63, 64, 65, 81, 129})
        for (const Leads lead : {Leads{0, 0}, Leads{1, 3}, Leads{5, 1}, Leads{7, 33}}) {
            const TestPage page(pageWidth, 5, pageWidth + 3, lead.page);
            const PageLookup lookup = DistinctLookup();
            for (const std::int32_t scale : {1, 2, 3, 4, 5, 8, 9}) {
                const std::int32_t width = pageWidth * scale + 3;
                const std::int32_t height = 5 * scale + 1;
                Screen plain(width, height, 3, lead.screen);
                ConvertPage(page.Get(), lookup, plain.Pixels(), plain.Pitch(), width, height,
                            CpuLevel::Plain);
                ASSERT_EQ(plain.At(1, 0), lookup[page.At(0, 0)]) << "scale " << scale;
                for (CpuLevel level : Levels()) {
                    Screen screen(width, height, 3, lead.screen);
                    ConvertPage(page.Get(), lookup, screen.Pixels(), screen.Pitch(), width, height,
                                level);
                    ASSERT_EQ(screen.Bytes(), plain.Bytes())
                        << CpuLevelName(level) << ", page width " << pageWidth << ", scale "
                        << scale << ", leads " << lead.page << "/" << lead.screen;
                }
            }
        }
}

// Rows without a gap in both the page and the screen go through as one long row, whose steps
// then cross from one row into the next; a gap in either keeps them apart. The buffers are no
// larger than the rows, so a step past the last one is caught by the sanitizers.
TEST(ConvertPageVariantsTest, RowsWithoutGapsGiveTheSamePixels) {
    struct Gaps {
        std::int32_t pagePadding;
        std::int32_t screenPadding;
    };
    for (const std::int32_t width : {15, 17, 37, 640})
        for (const Gaps gaps : {Gaps{0, 0}, Gaps{3, 0}, Gaps{0, 4}}) {
            const TestPage page(width, 4, width + gaps.pagePadding);
            const PageLookup lookup = DistinctLookup();
            for (CpuLevel level : Levels()) {
                Screen screen(width, 4, gaps.screenPadding);
                ConvertPage(page.Get(), lookup, screen.Pixels(), screen.Pitch(), width, 4, level);
                for (std::int32_t y = 0; y < 4; ++y)
                    for (std::int32_t x = 0; x < width; ++x)
                        ASSERT_EQ(screen.At(x, y), lookup[page.At(x, y)])
                            << CpuLevelName(level) << ", width " << width << ", gaps "
                            << gaps.pagePadding << "/" << gaps.screenPadding << ", at " << x << ", "
                            << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Screens, ConvertPageTest,
                         ::testing::Values(Case{"Exact", 37, 6, 1, 1, 0, 0},
                                           Case{"DoubleCentredSideways", 80, 12, 2, 1, 3, 0},
                                           Case{"DoubleCentredBothWays", 100, 15, 2, 1, 13, 1},
                                           Case{"DoubleWithOddMargins", 77, 13, 2, 1, 1, 0},
                                           Case{"TripleWithOddMargins", 120, 21, 3, 1, 4, 1},
                                           Case{"WholeFactorOnly", 73, 11, 1, 1, 18, 2},
                                           // 19 x 3 shown, the last column from page column 36
                                           Case{"HalvedOddWidth", 19, 3, 1, 2, 0, 0},
                                           Case{"HalvedCentred", 25, 5, 1, 2, 3, 1},
                                           Case{"NarrowerOnly", 20, 40, 1, 2, 0, 18},
                                           Case{"ShorterOnlyButWider", 50, 4, 1, 2, 15, 0},
                                           // a little over twice too narrow takes a factor of 3
                                           Case{"ThirdsTooLargeAtHalf", 18, 6, 1, 3, 2, 2},
                                           Case{"OnePixel", 1, 1, 1, 37, 0, 0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlacePageTest, TheGamesPageOnCommonScreens) {
    struct Expected {
        std::int32_t width, height, scale, shrink, left, top;
    };
    for (const Expected e :
         {Expected{640, 480, 1, 1, 0, 0}, Expected{800, 600, 1, 1, 80, 60},
          Expected{1024, 768, 1, 1, 192, 144}, Expected{1600, 1200, 2, 1, 160, 120},
          Expected{1920, 1080, 2, 1, 320, 60}, Expected{1920, 1440, 3, 1, 0, 0},
          Expected{320, 240, 1, 2, 0, 0}, Expected{400, 300, 1, 2, 40, 30},
          Expected{640, 400, 1, 2, 160, 80}, Expected{214, 160, 1, 3, 0, 0},
          Expected{213, 160, 1, 4, 26, 20}, Expected{0, 480, 1, 1, 0, 0}}) {
        const PagePlacement at = PlacePage(640, 480, e.width, e.height);
        EXPECT_EQ(at.scale, e.scale) << e.width << " x " << e.height;
        EXPECT_EQ(at.shrink, e.shrink) << e.width << " x " << e.height;
        EXPECT_EQ(at.left, e.left) << e.width << " x " << e.height;
        EXPECT_EQ(at.top, e.top) << e.width << " x " << e.height;
    }
}

TEST(ArgbLookupTest, OpaqueColoursOfThePalette) {
    PaletteRgb palette{};
    palette[0] = 0x000000;
    palette[1] = 0x123456;
    palette[255] = 0xFFFFFF;
    const PageLookup lookup = ArgbLookup(palette);
    EXPECT_EQ(lookup[0], 0xFF000000u);
    EXPECT_EQ(lookup[1], 0xFF123456u);
    EXPECT_EQ(lookup[255], 0xFFFFFFFFu);
}

// Counts the mappings and tells them apart: entry 0 is the mapping's number.
class CountingMap {
public:
    PageLookup operator()(const PaletteRgb& palette) const {
        PageLookup lookup = ArgbLookup(palette);
        lookup[0] = static_cast<std::uint32_t>(++calls_);
        return lookup;
    }
    [[nodiscard]] int Calls() const { return calls_; }

private:
    mutable int calls_ = 0;
};

TEST(PageLookupCacheTest, MapsAtFirstUseAndAgainOnlyWhenThePaletteChanges) {
    PageLookupCache cache;
    const CountingMap map;
    PaletteRgb palette{};
    // All zeros is a palette like any other: the first use maps it.
    EXPECT_EQ(cache.For(palette, map)[0], 1u);
    EXPECT_EQ(cache.For(palette, map)[0], 1u);
    palette[255] = 0xFFFFFF;
    const PageLookup& changed = cache.For(palette, map);
    EXPECT_EQ(changed[0], 2u);
    EXPECT_EQ(changed[255], 0xFFFFFFFFu);
    EXPECT_EQ(cache.For(palette, map)[0], 2u);
    EXPECT_EQ(map.Calls(), 2);
}

TEST(PageLookupCacheTest, ForgettingMapsTheSamePaletteAgain) {
    PageLookupCache cache;
    const CountingMap map;
    const PaletteRgb palette{};
    (void)cache.For(palette, map);
    cache.Forget();
    EXPECT_EQ(cache.For(palette, map)[0], 2u);
    EXPECT_EQ(cache.For(palette, map)[0], 2u);
}

}  // namespace
}  // namespace zenk::testing
