// SPDX-License-Identifier: Zlib
#pragma once
// A device context: a view onto a picture's pixels that the GDI copy reads from or writes to.
// Whoever hands one out owns the pixels; the view is valid until it is handed back.

#include <cstdint>

#include "host/Page.h"

namespace zenk {

enum class PixelLayout {
    Indexed8,  // one byte a pixel, an index into `palette`
    Bgrx32,    // four bytes a pixel: blue, green, red, unused
};

constexpr std::int32_t BytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::Bgrx32 ? 4 : 1;
}

struct TDeviceContext {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;  // bytes from one row to the next
    PixelLayout layout = PixelLayout::Indexed8;
    const PaletteRgb* palette = nullptr;  // Indexed8 only
};

using HDC = TDeviceContext*;

}  // namespace zenk
