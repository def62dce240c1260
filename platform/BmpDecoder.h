// SPDX-License-Identifier: Zlib
#pragma once
// The Windows bitmap (BMP) file decoder behind TBitmap::LoadFromFile: a pure function from a
// file's bytes to a picture. Reads files that start with "BM" and have one plane: a core header
// (12 bytes, 3-byte colour entries) or an info header of 40 bytes or more; 1, 4, 8, 16, 24 or 32
// bits a pixel, uncompressed, with bit fields (16 and 32 bits; masks inside headers of 52 bytes
// or more, else in the 12 bytes after the header) or run-length coded (RLE8 at 8 bits, RLE4 at
// 4); rows bottom-up or, with a negative height, top-down. A load peaks at 513 MiB, whatever a
// file declares (the sums: bench/README.md).

#include <cstdint>
#include <span>
#include <vector>

#include "display/DeviceContext.h"
#include "host/Page.h"

namespace zenk {

// A decoded picture, rows top-down. Indexed8 (up to 8 bits): `pixels` holds width bytes a row
// and `palette` the file's colour table, where indices the table lacks show black. Bgrx32:
// 4 * width bytes a row, the fourth byte of each pixel 0. The table holds the info header's
// colour count, or as many entries as the depth allows when it says 0 (always, after a core
// header), cut to 2^depth and where the pixel offset points into it; pixels start there, or
// right after the table when the offset points before its end.
struct BmpPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelLayout layout = PixelLayout::Indexed8;
    PaletteRgb palette{};
    std::vector<std::uint8_t> pixels;
};

// The largest picture: the display's largest surface, so that every picture that loads can
// become a sprite. Larger ones throw EInvalidGraphic("Bitmap image is too large").
inline constexpr std::int64_t kMaxBmpSide = 32768;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{8192} * 8192;

// The largest part of a file the loader reads (bytes beyond count as missing): the largest
// picture at 4 bytes a pixel, the most a padded row takes, and a MiB for what comes before.
inline constexpr std::size_t kMaxBmpFileBytes =
    static_cast<std::size_t>(kMaxBmpPixels) * 4 + (std::size_t{1} << 20);

// Plain 16 bits are 5-5-5, plain 32 bits 8-8-8 (alpha ignored); a bit-field channel is
// round(value * 255 / largest), largest being its mask moved down to bit 0, gaps and all, and
// 0 for a mask of 0. Run-length pixels past the right edge are dropped, a step past the last
// row ends the stream, and pixels it never sets are 0, as are pixels missing at the file's end.
// An empty file or a side of 0 gives no pixels. Throws EReadError when the file is too short
// for its headers, masks or colour table, EInvalidGraphic when it is not a bitmap this decoder
// accepts.
[[nodiscard]] BmpPicture DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace zenk
