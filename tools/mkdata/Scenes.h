// SPDX-License-Identifier: Zlib
#pragma once
// The game's pictures, drawn by code: the scrolling background and the player's ship; and
// the desktop's icon for the game, made from the ship.

#include "tools/pictures/Pictures.h"

namespace zenk::mkdata {

inline constexpr int kBackgroundWidth = 640;
inline constexpr int kBackgroundHeight = 480;
inline constexpr int kShipWidth = 64;
inline constexpr int kShipHeight = 48;

// Deep space with a nebula, stars, a ringed planet, a moon, asteroids and a galaxy. It repeats
// every 480 rows (and every 640 columns): the bottom row continues into the top one, as the
// game scrolls it down and wraps it round.
[[nodiscard]] pictures::RgbImage RenderBackground();

// A symmetric pixel-art fighter pointing up, on pure black, which the game keys out; the ship
// itself has no pure black pixel and no edge blended into the black.
[[nodiscard]] pictures::RgbImage RenderShip();

// The ship blown up by the largest whole factor that fits a size x size square, centred on
// black; pixel art stays sharp only at whole factors. Throws std::invalid_argument for a size
// smaller than the ship.
[[nodiscard]] pictures::RgbImage RenderIcon(int size);

}  // namespace zenk::mkdata
