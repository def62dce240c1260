// SPDX-License-Identifier: Zlib
#pragma once
// What the sprite tests share: pictures given as display-palette indices, written to bitmap
// files, and the expected result of a blit checked pixel by pixel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Palette.h"
#include "display/Rect.h"
#include "sprites/KsSprites.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {

// A picture whose pixels are display-palette indices, row by row.
struct IndexedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    [[nodiscard]] std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Scrambled colours, so that a copy shifted or cut wrongly shows; one pixel in seven is black
// (index 0), the colour the tests key. No pixel is kSentinel.
[[nodiscard]] IndexedPicture CodedPicture(std::int32_t width, std::int32_t height);
[[nodiscard]] IndexedPicture SolidPicture(std::int32_t width, std::int32_t height,
                                          std::uint8_t index);

// Where nothing has been drawn.
inline constexpr std::uint8_t kSentinel = 255;

// A display with a folder for picture files and a 640 x 480 destination filled with kSentinel.
class SpriteTest : public DisplayTest {
protected:
    void SetUp() override;

    // Writes the picture as a 24-bit bitmap file named `name` and returns its path.
    std::string WritePicture(const std::string& name, const IndexedPicture& picture) const;
    // A sprite holding `picture`, for tests that delete it themselves.
    TKsSprite* NewSprite(const IndexedPicture& picture);

    TempDir folder;
    IDirectDrawSurface* screen = nullptr;  // released by the display fixture

private:
    int spriteFiles_ = 0;  // names the files of NewSprite
};

// One expected blit: `source` of `picture` lands at (x, y), skipping the pixels equal to `key`.
struct Blit {
    const IndexedPicture* picture = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TRect source;
    std::optional<std::uint8_t> key;
};

// Compares every pixel of `surface` with kSentinel overlaid by the blits, in order.
[[nodiscard]] ::testing::AssertionResult ShowsBlits(const IDirectDrawSurface& surface,
                                                    const std::vector<Blit>& blits);

}  // namespace zenk::testing
