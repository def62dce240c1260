// SPDX-License-Identifier: Zlib
#pragma once
// The display's fixed 8-bit palette, which the program never changes.
//
// Index 0 is black (the sprites' usual transparent value) and 255 is white (a new bitmap's
// colour). Indices 1 to 216 hold a 6 x 6 x 6 colour cube, 1 + 36 r + 6 g + b for the levels
// 0, 51, ..., 255; 217 to 254 a ramp of 38 greys between black and white.

#include <cstdint>

#include "host/Page.h"

namespace zenk {

inline constexpr std::uint8_t kPaletteBlack = 0;
inline constexpr std::uint8_t kPaletteWhite = 255;
inline constexpr int kCubeLevels = 6;
inline constexpr int kCubeFirst = 1;
inline constexpr int kGreyFirst = 217;
inline constexpr int kGreyCount = 38;

// The palette as 0x00RRGGBB.
[[nodiscard]] const PaletteRgb& DisplayPalette();

// The index whose colour lies nearest to (r, g, b) in squared RGB distance; the lowest index
// wins a tie, so pure black gives 0.
[[nodiscard]] std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

[[nodiscard]] constexpr std::uint8_t CubeIndex(int r, int g, int b) {
    return static_cast<std::uint8_t>(kCubeFirst + 36 * r + 6 * g + b);
}

}  // namespace zenk
