// SPDX-License-Identifier: Zlib
#include "display/Palette.h"

#include <limits>

namespace zenk {

namespace {

// Builds the colour table at compile time and searches it for the closest match to a given colour.
// Lookup compares against the same table that DisplayPalette hands out, so an index found here
// shows the colour that was measured.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

constexpr PaletteRgb MakePalette() {
    PaletteRgb palette{};
    palette[kPaletteBlack] = Rgb(0, 0, 0);
    for (int r = 0; r < kCubeLevels; ++r)
        for (int g = 0; g < kCubeLevels; ++g)
            for (int b = 0; b < kCubeLevels; ++b)
                palette[CubeIndex(r, g, b)] = Rgb(51 * r, 51 * g, 51 * b);
    for (int i = 0; i < kGreyCount; ++i) {
        // Adding half the divisor rounds to the nearest level: the first grey is (255 + 19) / 39 =
        // 7, the last (9690 + 19) / 39 = 248.
        const int level = (255 * (i + 1) + (kGreyCount + 1) / 2) / (kGreyCount + 1);
        palette[kGreyFirst + i] = Rgb(level, level, level);
    }
    palette[kPaletteWhite] = Rgb(255, 255, 255);
    return palette;
}

constexpr PaletteRgb kPalette = MakePalette();

}  // namespace

const PaletteRgb& DisplayPalette() { return kPalette; }

std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < 256 && bestDistance != 0; ++i) {
        const int dr = static_cast<int>(kPalette[i] >> 16 & 0xFF) - r;
        const int dg = static_cast<int>(kPalette[i] >> 8 & 0xFF) - g;
        const int db = static_cast<int>(kPalette[i] & 0xFF) - b;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less keeps the earlier index on a tie: white gives 216, the cube's last entry,
        // rather than 255.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace zenk
