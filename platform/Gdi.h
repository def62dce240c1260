// SPDX-License-Identifier: Zlib
#pragma once
// The GDI's one copy that the program uses.

#include <cstdint>

#include "display/DeviceContext.h"

namespace zenk {

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Copies width x height pixels from (sourceX, sourceY) of `source` to (x, y) of `destination`,
// cut to both pictures, converting each colour to the nearest colour of the display palette.
// Returns false, copying nothing, for an unknown raster operation, a null context or a
// destination that is not 8-bit in the display palette.
bool BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
            std::uint32_t rasterOperation);

}  // namespace zenk
