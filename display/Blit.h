#pragma once
// The blitter's inner loops, on rectangles that the caller has already checked to lie inside
// both buffers.

#include <cstdint>

namespace zenk {

struct BlitRows {
    std::uint8_t* destination;
    std::int32_t destinationPitch;
    const std::uint8_t* source;
    std::int32_t sourcePitch;
    std::int32_t width;   // bytes a row, > 0
    std::int32_t height;  // rows, > 0
};

void BlitOpaque(const BlitRows& rows);
// Skips every source byte b with low <= b <= high.
void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high);

}  // namespace zenk
