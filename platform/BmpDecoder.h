#pragma once
// The Windows bitmap (BMP) file decoder behind TBitmap::LoadFromFile.

#include <cstdint>
#include <span>
#include <vector>

#include "display/DeviceContext.h"
#include "platform/host/Host.h"

namespace zenk {

// A decoded picture, rows top-down. Indexed8: `pixels` holds width bytes a row and `palette`
// the file's colour table (entries the table lacks are black). Bgrx32: 4 * width bytes a row.
struct BmpPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelLayout layout = PixelLayout::Indexed8;
    PaletteRgb palette{};
    std::vector<std::uint8_t> pixels;
};

// The largest file the loader reads; bytes beyond it are never needed by an accepted picture.
inline constexpr std::size_t kMaxBmpFileBytes = std::size_t{64} << 20;

// Throws EReadError when the file is too short for its headers, masks or colour table, and
// EInvalidGraphic when it is not a bitmap this decoder accepts. An empty file is a 0 x 0
// picture; pixel bytes missing at the end of the file leave those pixels 0.
[[nodiscard]] BmpPicture DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace zenk
