// SPDX-License-Identifier: Zlib
// The GDI copy: cut to both pictures, colours mapped into the display palette.

#include <cstdint>
#include <limits>
#include <vector>

#include "display/Palette.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

// An 8-bit picture in the display palette, with a guard band around it to catch stray writes.
class Picture {
public:
    // Allocates the pixels plus 64 guard bytes on either side, all set to 0xA5, then overwrites
    // the middle with the fill: an 8 x 6 picture takes 48 + 128 = 176 bytes.
    Picture(std::int32_t width, std::int32_t height, std::uint8_t fill)
        : bytes_(static_cast<std::size_t>(width * height) + 2 * kGuard, kGuardByte) {
        std::fill(bytes_.begin() + kGuard, bytes_.end() - kGuard, fill);
        // The context points into the vector's own storage, so that must never be resized, and a
        // copied Picture would still draw into the original. Rows have no padding: the stride
        // equals the width.
        dc_ = {bytes_.data() + kGuard, width, height, width, PixelLayout::Indexed8,
               &DisplayPalette()};
    }
    HDC Dc() { return &dc_; }
    [[nodiscard]] std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return bytes_[kGuard + static_cast<std::size_t>(y * dc_.width + x)];
    }
    [[nodiscard]] bool GuardsIntact() const {
        // One pass checks both bands, the upper one backwards from the last byte. The source
        // pictures hold 2, not 0xA5, so a pixel copied into a band shows.
        for (std::size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kGuardByte || bytes_[bytes_.size() - 1 - i] != kGuardByte)
                return false;
        return true;
    }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;
    std::vector<std::uint8_t> bytes_;
    TDeviceContext dc_;
};

TEST(BitBlt, CutsTheCopyToBothPicturesWhateverTheArguments) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Each count is the overlap of both pictures. At x = -3, source columns 3 to 7 land on 0 to 4:
    // 5 x 6 = 30. A source origin of (-2, -1) moves the first pixel to (2, 1): 6 x 5 = 30. Near
    // kMax, x + width does not fit in 32 bits.
    const struct {
        std::int32_t x, y, width, height, sourceX, sourceY;
        std::int32_t copied;  // pixels that change
    } cases[] = {
        {0, 0, 8, 6, 0, 0, 48},         {-3, 0, 8, 6, 0, 0, 30},
        {5, 4, 8, 6, 0, 0, 6},          {0, 0, 8, 6, 5, 0, 18},
        {0, 0, 8, 6, -2, -1, 30},       {0, 0, 0, 6, 0, 0, 0},
        {0, 0, -5, 6, 0, 0, 0},         {8, 0, 8, 6, 0, 0, 0},
        {kMax, kMax, 8, 6, 0, 0, 0},    {kMin, kMin, kMax, kMax, 0, 0, 0},
        {0, 0, kMax, kMax, 0, 0, 48},   {0, 0, 8, 6, kMin, kMin, 0},
        {kMin, 0, kMax, 6, kMin, 0, 0},
    };
    for (const auto& c : cases) {
        Picture to(8, 6, 1);
        Picture from(8, 6, 2);
        // A copy cut down to nothing still counts as success, negative widths included.
        EXPECT_TRUE(
            BitBlt(to.Dc(), c.x, c.y, c.width, c.height, from.Dc(), c.sourceX, c.sourceY, SRCCOPY));
        // The target starts as all 1 and the source as all 2, so counting the 2s counts the copied
        // pixels.
        std::int32_t copied = 0;
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 8; ++x) copied += to.At(x, y) == 2;
        EXPECT_EQ(copied, c.copied) << c.x << "," << c.y << " " << c.width << "x" << c.height
                                    << " from " << c.sourceX << "," << c.sourceY;
        EXPECT_TRUE(to.GuardsIntact());
    }
}

TEST(BitBlt, MapsTrueColourToTheNearestPaletteEntryAndBlackToZero) {
    // Blue, green, red, unused: black, white, pure red, a dark grey.
    std::vector<std::uint8_t> bgrx = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 20, 20, 20, 0};
    TDeviceContext source{bgrx.data(), 4, 1, 16, PixelLayout::Bgrx32, nullptr};
    // Starting from 9 proves that a 0 read back was written by the copy.
    Picture to(4, 1, 9);
    ASSERT_TRUE(BitBlt(to.Dc(), 0, 0, 4, 1, &source, 0, 0, SRCCOPY));
    EXPECT_EQ(to.At(0, 0), 0);
    // Compared by colour, so any index that shows white passes.
    EXPECT_EQ(DisplayPalette()[to.At(1, 0)], 0xFFFFFFu);
    EXPECT_EQ(to.At(2, 0), CubeIndex(5, 0, 0));
    EXPECT_EQ(to.At(3, 0), NearestPaletteIndex(20, 20, 20));
}

TEST(BitBlt, MapsAnotherPaletteEntryByEntry) {
    // Zero-initialised, so entry 3, which the source uses but the test never sets, is black.
    PaletteRgb own{};
    own[1] = 0xFF0000;  // red
    own[2] = 0x000000;  // black
    std::vector<std::uint8_t> indices = {1, 2, 3};
    TDeviceContext source{indices.data(), 3, 1, 3, PixelLayout::Indexed8, &own};
    Picture to(3, 1, 9);
    ASSERT_TRUE(BitBlt(to.Dc(), 0, 0, 3, 1, &source, 0, 0, SRCCOPY));
    EXPECT_EQ(to.At(0, 0), CubeIndex(5, 0, 0));
    EXPECT_EQ(to.At(1, 0), 0);
    EXPECT_EQ(to.At(2, 0), 0);  // an entry the table leaves black
}

TEST(BitBlt, RefusesWhatItCannotCopy) {
    Picture to(4, 4, 1);
    Picture from(4, 4, 2);
    EXPECT_FALSE(BitBlt(to.Dc(), 0, 0, 4, 4, from.Dc(), 0, 0, 0x00EE0086));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, from.Dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(to.Dc(), 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    std::vector<std::uint8_t> bgrx(64);
    TDeviceContext trueColour{bgrx.data(), 4, 4, 16, PixelLayout::Bgrx32, nullptr};
    // Bgrx32 is accepted as a source but refused as a target.
    EXPECT_FALSE(BitBlt(&trueColour, 0, 0, 4, 4, from.Dc(), 0, 0, SRCCOPY));
    // The refused calls before this must have left the target's first pixel alone.
    EXPECT_EQ(to.At(0, 0), 1);
}

TEST(TBitmapSize, ANewSizeIsWhiteInTheDisplayPaletteAndHugeSizesAreRefused) {
    TBitmap bitmap;
    bitmap.SetWidth(640);
    bitmap.SetHeight(480);
    EXPECT_EQ(bitmap.Width(), 640);
    EXPECT_EQ(bitmap.Height(), 480);
    EXPECT_EQ(bitmap.Layout(), PixelLayout::Indexed8);
    EXPECT_EQ(bitmap.Palette(), DisplayPalette());
    // The last pixel of the last row, which shows that the white fill reaches the end.
    EXPECT_EQ(bitmap.ScanLine(479)[639], kPaletteWhite);
    EXPECT_EQ(bitmap.Canvas()->Handle()->width, 640);
    // The area is 2^40 pixels, which a 32-bit product would wrap to 0.
    EXPECT_THROW(bitmap.SetSize(1 << 20, 1 << 20), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(-1, 5), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 640) << "a refused size leaves the bitmap as it was";
}

}  // namespace
}  // namespace zenk::testing
