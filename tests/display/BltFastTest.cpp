// SPDX-License-Identifier: Zlib
// The blitter: which rectangles it accepts, that refused ones touch nothing, and colour keys.

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "display/DirectDraw.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

// The ends of the 32-bit range let the refused cases push sums such as x + width and differences
// such as right - left past what an int32 can hold.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class BltFastTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Every source pixel different from its neighbours and never the sentinel.
        source = MakeSurface(64, 48);
        // The values run from 1 to 200, so neither 0 nor the sentinel occurs: (10, 5) gets 1 + 45
        // = 46, and (63, 47) gets 1 + 392 % 200 = 193.
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                source->Bits()[y * source->Pitch() + x] =
                    static_cast<std::uint8_t>(1 + (x + 7 * y) % 200);
        target = MakeSurface(640, 480, kSentinel);
    }

    // Copies pitch times height bytes, so a stray write into row padding, where there is any,
    // shows as well as one into a visible pixel.
    [[nodiscard]] std::vector<std::uint8_t> Snapshot() const {
        return {target->Bits(), target->Bits() + target->Pitch() * target->Height()};
    }

    static constexpr std::uint8_t kSentinel = 250;
    // GoogleTest builds a new fixture for each test, so a key set on the source, or pixels moved
    // inside it, do not reach the next test.
    IDirectDrawSurface* source = nullptr;
    IDirectDrawSurface* target = nullptr;
};

// x and y are the position in the target; rect is the part of the source to copy, with right and
// bottom exclusive.
struct RefusedCase {
    const char* name;
    std::int32_t x, y;
    TRect rect;
};

TEST_F(BltFastTest, RefusesEveryRectangleThatDoesNotFitAndTouchesNothing) {
    // The near misses are off by one: 577 + 64 = 641 and 433 + 48 = 481, just past the 640 x 480
    // target. The cases at kMax and kMin need a check that does not overflow: kMax + 64, wrapped
    // to 32 bits, is negative and would seem to lie left of the edge.
    const RefusedCase cases[] = {
        {"empty width", 0, 0, {10, 0, 10, 48}},
        {"empty height (offset 0 strip)", 0, 0, {0, 48, 64, 48}},
        {"inverted", 0, 0, {40, 0, 10, 48}},
        {"inverted vertically", 0, 0, {0, 30, 64, 5}},
        {"source right past the surface", 0, 0, {0, 0, 65, 48}},
        {"source bottom past the surface", 0, 0, {0, 0, 64, 49}},
        {"negative source left", 0, 0, {-1, 0, 64, 48}},
        {"negative source top", 0, 0, {0, -1, 64, 48}},
        {"negative x", -1, 0, {0, 0, 64, 48}},
        {"negative y", 0, -1, {0, 0, 64, 48}},
        {"past the right edge", 577, 0, {0, 0, 64, 48}},
        {"past the bottom edge", 0, 433, {0, 0, 64, 48}},
        {"x at the limit", kMax, 0, {0, 0, 64, 48}},
        {"y at the limit", 0, kMax, {0, 0, 64, 48}},
        {"x at the lower limit", kMin, 0, {0, 0, 64, 48}},
        {"rectangle spanning the integer range", 0, 0, {kMin, kMin, kMax, kMax}},
        {"rectangle whose width overflows", 0, 0, {kMin, 0, 10, 48}},
        {"right at the limit", 0, 0, {0, 0, kMax, 48}},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(target->BltFast(c.x, c.y, source, &c.rect, DDBLTFAST_WAIT), DDERR_INVALIDRECT)
            << c.name;
        // The source has no colour key here, yet the bad rectangle must be what is reported and
        // not DDERR_NOCOLORKEY, so the rectangle has to be judged before the key.
        EXPECT_EQ(
            target->BltFast(c.x, c.y, source, &c.rect, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY),
            DDERR_INVALIDRECT)
            << c.name << " (keyed)";
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(BltFastTest, CopiesTheRectangleToThePositionAndNothingElse) {
    const TRect rect{10, 5, 40, 30};
    ASSERT_EQ(target->BltFast(600, 450, source, &rect, DDBLTFAST_WAIT), DD_OK);
    for (std::int32_t y = 0; y < 480; ++y) {
        for (std::int32_t x = 0; x < 640; ++x) {
            // The rectangle is 40 - 10 = 30 wide and 30 - 5 = 25 high, so it covers columns 600 to
            // 629 and rows 450 to 474. Going back to the source takes off the position and adds
            // the rectangle's corner: (600, 450) shows source pixel (10, 5).
            const bool inside = x >= 600 && x < 630 && y >= 450 && y < 475;
            const std::uint8_t expected =
                inside ? PixelAt(*source, x - 600 + 10, y - 450 + 5) : kSentinel;
            ASSERT_EQ(PixelAt(*target, x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(BltFastTest, NullRectangleMeansTheWholeSourceAndMayTouchTheFarCorner) {
    // An exact fit: 576 + 64 = 640 and 432 + 48 = 480. One column further right is among the
    // refused cases.
    ASSERT_EQ(target->BltFast(576, 432, source, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(PixelAt(*target, 639, 479), PixelAt(*source, 63, 47));
    EXPECT_EQ(PixelAt(*target, 575, 479), kSentinel);
}

TEST_F(BltFastTest, RefusesUnknownFlagsAndAMissingSource) {
    EXPECT_EQ(target->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_DESTCOLORKEY), DDERR_INVALIDPARAMS);
    EXPECT_EQ(PixelAt(*target, 0, 0), kSentinel);
}

TEST_F(BltFastTest, KeyedBlitSkipsKeyedPixelsOnly) {
    IDirectDrawSurface* ship = MakeSurface(40, 3);
    for (std::int32_t x = 0; x < 40; ++x) {
        ship->Bits()[x] = x % 3 == 0 ? 0 : 9;     // row 0: key and colour mixed
        ship->Bits()[ship->Pitch() + x] = 0;      // row 1: all key
        ship->Bits()[2 * ship->Pitch() + x] = 7;  // row 2: no key
    }
    // Both ends of a key belong to it, so 0 to 0 keys exactly the value 0.
    const DDCOLORKEY key{0, 0};
    ASSERT_EQ(ship->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(target->BltFast(3, 2, ship, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    for (std::int32_t x = 0; x < 40; ++x) {
        EXPECT_EQ(PixelAt(*target, 3 + x, 2), x % 3 == 0 ? kSentinel : 9) << x;
        EXPECT_EQ(PixelAt(*target, 3 + x, 3), kSentinel) << x;
        EXPECT_EQ(PixelAt(*target, 3 + x, 4), 7) << x;
    }
    // Without the flag the key is not used.
    ASSERT_EQ(target->BltFast(3, 2, ship, nullptr, DDBLTFAST_WAIT), DD_OK);
    // Row 1 of the ship is all zeros and left the sentinel standing before; the plain copy now
    // writes those zeros.
    EXPECT_EQ(PixelAt(*target, 3, 3), 0);
}

// The vector path must agree with the plain rule for every width, offset and key range.
TEST_F(BltFastTest, KeyedBlitMatchesThePlainRuleForAnyWidthAndRange) {
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    IDirectDrawSurface* picture = MakeSurface(100, 4);
    // One byte in eight is drawn from 200 to 255 only, so that the keys at the top of the range
    // meet more pixels.
    for (std::int32_t i = 0; i < 400; ++i)
        picture->Bits()[i] =
            static_cast<std::uint8_t>(random() % 8 == 0 ? 200 + random() % 56 : random() % 256);
    // The bounds are wider than a byte and must be compared whole. {300, 400} keys nothing, but
    // cut down to bytes it would key 44 to 144; {200, 1000} keys 200 to 255. The inverted {60, 10}
    // keys nothing either, while {0, 255} keys every pixel.
    const DDCOLORKEY keys[] = {{0, 0},   {10, 60}, {250, 255}, {255, 255},
                               {0, 255}, {60, 10}, {300, 400}, {200, 1000}};
    for (const DDCOLORKEY& key : keys) {
        ASSERT_EQ(picture->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        // The largest pair, 33 + 67 = 100, just reaches the picture's right edge, so each
        // rectangle is accepted. The widths sit on and beside multiples of 16.
        for (std::int32_t left : {0, 1, 15, 33}) {
            for (std::int32_t width : {1, 15, 16, 17, 31, 32, 33, 67}) {
                // Skipped pixels keep what the target held, so without a refill the last round's
                // pixels would show through.
                Fill(*target, kSentinel);
                const TRect rect{left, 0, left + width, 4};
                ASSERT_EQ(
                    target->BltFast(5, 7, picture, &rect, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
                    DD_OK);
                for (std::int32_t y = 0; y < 4; ++y) {
                    // Starts one pixel before the blit and ends one after it, to catch a write
                    // past either side.
                    for (std::int32_t x = -1; x <= width; ++x) {
                        std::uint8_t expected = kSentinel;
                        if (x >= 0 && x < width) {
                            const std::uint8_t p = PixelAt(*picture, left + x, y);
                            const bool keyed =
                                p >= key.dwColorSpaceLowValue && p <= key.dwColorSpaceHighValue;
                            expected = keyed ? kSentinel : p;
                        }
                        ASSERT_EQ(PixelAt(*target, 5 + x, 7 + y), expected)
                            << "key " << key.dwColorSpaceLowValue << "-"
                            << key.dwColorSpaceHighValue << " left " << left << " width " << width
                            << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(BltFastTest, KeyedBlitWithoutAKeyDrawsNothing) {
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
              DDERR_NOCOLORKEY);
    EXPECT_EQ(PixelAt(*target, 0, 0), kSentinel);
    // A key can be taken off again.
    const DDCOLORKEY key{1, 1};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // A null key removes the one just set, and the blit must then fail as it did when no key had
    // ever been set.
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
              DDERR_NOCOLORKEY);
}

TEST_F(BltFastTest, OverlappingBlitWithinOneSurfaceCopiesAsIfThroughABuffer) {
    // Rows 0 to 39 move down to rows 8 to 47, so source and destination share rows 8 to 39. A
    // plain copy from the top would overwrite row 8 before reading it: (0, 16) would get 1, from
    // row 0, instead of the old 57 of row 8.
    const TRect top{0, 0, 64, 40};
    // The copy is taken before the blit because the blit changes its own source. Indexing it by y
    // * 64 + x counts on a pitch equal to the width.
    std::vector<std::uint8_t> expected(source->Bits(), source->Bits() + 64 * 40);
    ASSERT_EQ(source->BltFast(0, 8, source, &top, DDBLTFAST_WAIT), DD_OK);
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(PixelAt(*source, x, y + 8), expected[y * 64 + x]) << x << "," << y;
}

}  // namespace
}  // namespace zenk::testing
