// SPDX-License-Identifier: Zlib
#pragma once
// The blitter's inner loops, on rectangles that the caller has already checked to lie inside
// both buffers. Source and destination never overlap.
//
// The keyed loop comes in several widths: plain bytes, then 16, 32 and (with masked stores)
// 32 bytes a step on SSE2, AVX2 and AVX-512 processors. BlitKeyed takes the one of the chosen
// level (host/Cpu.h); the others stay callable so that each can be checked and measured.

#include <cstdint>

#include "host/Cpu.h"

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
// Skips every source byte b with low <= b <= high; needs low <= high.
void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high);
// The same on the widest variant at or below `level`, which must be available.
void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high, CpuLevel level);

}  // namespace zenk
