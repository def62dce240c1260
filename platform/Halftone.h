// SPDX-License-Identifier: Zlib
#pragma once
// Halftoning true colour onto the display palette's colour cube: an 8 x 8 ordered dither tied
// to canvas positions, so that the cube colours around a flat area average back to its colour
// and a picture drawn twice at one place comes out the same. TJPEGImage paints its colours onto
// 8-bit canvases with it.

#include <cstdint>

#include "host/Cpu.h"

namespace zenk {

// Halftones `count` pixels of four bytes (blue, green, red, spare), the first of which lands at
// canvas position (x, y) with x, y >= 0, into `count` cube indices. Plain pixels, or 16 a step
// on SSE2 processors, as the chosen level says (host/Cpu.h); both give the same indices.
void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count);
// The same on the widest variant at or below `level`, which must be available: so that each
// can be checked.
void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count, CpuLevel level);

}  // namespace zenk
