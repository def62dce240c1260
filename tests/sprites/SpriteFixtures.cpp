// SPDX-License-Identifier: Zlib
#include "tests/sprites/SpriteFixtures.h"

#include <sstream>

#include "display/Palette.h"
#include "platform/Files.h"
#include "tools/pictures/BmpWriter.h"

namespace zenk::testing {

namespace {

// Indices 2 to 216 are the colour cube without black, each a colour of its own, so a file
// colour taken from the palette maps back to the very same index.
constexpr int kFirstCoded = 2;
// Remainders run from 0 to 214, so coded indices end at 2 + 214 = 216 and reach neither black (0)
// nor kSentinel (255).
constexpr int kCodedCount = 215;

// Depends on the coordinates alone, so a picture made twice with the same size is identical. The
// arithmetic is unsigned, so overflow wraps by definition.
std::uint32_t Scramble(std::int32_t x, std::int32_t y) {
    std::uint32_t v =
        static_cast<std::uint32_t>(x) * 0x9E3779B1u + static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    // A multiplication carries bits upward only; the shifts bring the high bits back down into the
    // low ones.
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

// Calls indexAt row by row from the top, the order in which At reads the pixels. Neither size may
// be negative, since both are cast to an unsigned type for the reserve.
IndexedPicture Picture(std::int32_t width, std::int32_t height, auto&& indexAt) {
    IndexedPicture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) picture.pixels.push_back(indexAt(x, y));
    return picture;
}

}  // namespace

IndexedPicture CodedPicture(std::int32_t width, std::int32_t height) {
    return Picture(width, height, [](std::int32_t x, std::int32_t y) {
        // Black moves two columns to the left with each row: columns 0 and 7 in row 0, 5 in row 1,
        // 3 in row 2. A copy shifted by one row therefore does not match.
        if ((x + 2 * y) % 7 == 0) return kPaletteBlack;
        return static_cast<std::uint8_t>(kFirstCoded + Scramble(x, y) % kCodedCount);
    });
}

IndexedPicture SolidPicture(std::int32_t width, std::int32_t height, std::uint8_t index) {
    return Picture(width, height, [index](std::int32_t, std::int32_t) { return index; });
}

void SpriteTest::SetUp() {
    DisplayTest::SetUp();
    // ShowsBlits expects this same fill wherever no blit lands.
    screen = MakeSurface(640, 480, kSentinel);
}

std::string SpriteTest::WritePicture(const std::string& name, const IndexedPicture& picture) const {
    pictures::RgbImage image(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // A palette entry holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
            // image takes them as red, green, blue.
            const std::uint32_t rgb = DisplayPalette()[picture.At(x, y)];
            std::uint8_t* pixel = image.At(x, y);
            pixel[0] = static_cast<std::uint8_t>(rgb >> 16);
            pixel[1] = static_cast<std::uint8_t>(rgb >> 8);
            pixel[2] = static_cast<std::uint8_t>(rgb);
        }
    }
    const std::string path = folder.File(name);
    WriteFileBytes(path, pictures::EncodeBmp24(image));
    return path;
}

TKsSprite* SpriteTest::NewSprite(const IndexedPicture& picture) {
    auto* sprite = new TKsSprite(directDraw.Get());
    // The counter goes up before use, so the files are sprite1.bmp, sprite2.bmp and so on, and no
    // sprite of a test overwrites the file of another.
    sprite->LoadFromFile(WritePicture("sprite" + std::to_string(++spriteFiles_) + ".bmp", picture));
    return sprite;
}

::testing::AssertionResult ShowsBlits(const IDirectDrawSurface& surface,
                                      const std::vector<Blit>& blits) {
    const auto width = static_cast<std::size_t>(surface.Width());
    // A model of the surface without padding between rows. Blits must lie wholly on the surface,
    // because nothing here clips them.
    std::vector<std::uint8_t> expected(width * static_cast<std::size_t>(surface.Height()),
                                       kSentinel);
    for (const Blit& blit : blits) {
        for (std::int32_t y = blit.source.Top; y < blit.source.Bottom; ++y) {
            for (std::int32_t x = blit.source.Left; x < blit.source.Right; ++x) {
                const std::uint8_t pixel = blit.picture->At(x, y);
                // An empty key equals no pixel, so an unkeyed blit copies its black pixels too.
                if (pixel == blit.key) continue;
                // The source's top left corner lands at (x, y): with Left 8 and x 100, picture
                // column 10 goes to column 102. Later blits overwrite earlier ones.
                expected[static_cast<std::size_t>(blit.y + y - blit.source.Top) * width +
                         static_cast<std::size_t>(blit.x + x - blit.source.Left)] = pixel;
            }
        }
    }
    std::int64_t wrong = 0;
    std::ostringstream first;
    for (std::int32_t y = 0; y < surface.Height(); ++y) {
        for (std::int32_t x = 0; x < surface.Width(); ++x) {
            const int want =
                expected[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
            const int got = PixelAt(surface, x, y);
            // The count rises at each mismatch, but only the first is described. Both values are
            // int, so they print as numbers and not as characters.
            if (got != want && wrong++ == 0)
                first << "first at (" << x << ", " << y << "): " << got << " instead of " << want;
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, " << first.str();
}

}  // namespace zenk::testing
