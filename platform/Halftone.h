#pragma once
// Halftoning true colour onto the display palette's colour cube: an 8 x 8 ordered dither tied
// to canvas positions, so that the cube colours around a flat area average back to its colour
// and a picture drawn twice at one place comes out the same. TJPEGImage paints its colours onto
// 8-bit canvases with it.
//
// The row loop comes in two widths, plain pixels and 16 pixels a step on SSE2 processors, both
// giving the same indices. HalftoneRow takes the one of the chosen level (host/Cpu.h); the
// other stays callable so that each can be checked.

#include <cstdint>

#include "host/Cpu.h"

namespace zenk {

// Halftones `count` pixels of four bytes (blue, green, red, spare), the first of which lands at
// canvas position (x, y) with x, y >= 0, into `count` cube indices.
void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count);
// The same on the widest variant at or below `level`, which must be available.
void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count, CpuLevel level);

}  // namespace zenk
