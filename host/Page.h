// SPDX-License-Identifier: Zlib
#pragma once
// The pixels that pass between the display and the host: an 8-bit page and its palette. The
// loaders and the display use these without needing the host itself.

#include <array>
#include <cstdint>

namespace zenk {

// 256 palette colours as 0x00RRGGBB.
using PaletteRgb = std::array<std::uint32_t, 256>;

// One 8-bit page to show, and the palette that gives its colours.
struct Page {
    const std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    const PaletteRgb* palette = nullptr;
};

}  // namespace zenk
