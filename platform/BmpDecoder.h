#pragma once
// The Windows bitmap (BMP) file decoder behind TBitmap::LoadFromFile.
//
// Reads files that start with "BM" and have one plane: a core header (12 bytes, 3-byte colour
// entries) or an info header of 40 bytes or more; 1, 4, 8, 16, 24 or 32 bits a pixel,
// uncompressed, with bit fields (16 and 32 bits; masks inside headers of 52 bytes or more,
// else in the 12 bytes after the header) or run-length coded (RLE8 at 8 bits, RLE4 at 4); rows
// bottom-up or, with a negative height, top-down.
//
// - The colour table holds the info header's colour count, or as many entries as the depth
//   allows when it says 0 (always, after a core header), cut to 2^depth, and cut short where
//   the pixel offset points into it. Pixels start at the pixel offset, or right after the
//   table when the offset points before its end. Above 8 bits the table is skipped.
// - Indices that the table lacks show black; the decoder never reads outside the table.
// - Plain 16-bit pixels are 5-5-5 and plain 32-bit pixels 8-8-8 (alpha ignored, also with bit
//   fields). A bit-field channel becomes round(value * 255 / largest), largest being the mask
//   moved down to bit 0: 5 bits give (v * 255 + 15) / 31. A mask of 0 gives 0; masks may
//   overlap or have gaps (a gap counts as part of the span) without harm.
// - Run-length streams: pixels past the right edge are dropped (no wrap), a step past the last
//   row ends the stream, and pixels that the stream skips or never reaches are 0.
// - The largest picture: each side at most kMaxBmpSide (32768) and at most kMaxBmpPixels
//   (8192 x 8192 = 64 Mi pixels) in all, at every depth; larger ones throw
//   EInvalidGraphic("Bitmap image is too large"), a side of 0 gives a picture without pixels.
//   These are the display's largest surface (display/DirectDraw.h), so every picture that
//   loads can become a sprite; a ship drawn at print size (3100 x 2100, 24 bits) fits ten
//   times over. Decoded, a picture takes a byte a pixel up to 8 bits and 4 above: 256 MiB at
//   most, and it is all the decoder allocates (it copies nothing else).
// - The file is read up to kMaxBmpFileBytes, 257 MiB: a row takes at most 4 bytes a pixel at
//   any depth (rows are padded to 4 bytes, so even a 1-pixel row of 1 bit takes 4), so the
//   largest picture's pixels need 256 MiB; its headers, masks and colour table under 2 KiB;
//   the last MiB is room for what writers leave before the pixels. An encoder's run-length
//   stream takes at most 2 bytes a pixel and 2 a row. Bytes beyond the limit count as missing.
// - Peak memory: a load holds the file's bytes and the picture at once, at most 513 MiB; the
//   bytes go before TBitmap keeps the picture (moved, not copied). A TBitmap that is loaded
//   again keeps its old picture until the new one has decoded: 769 MiB at most. A sprite adds
//   its 8-bit surface (64 MiB at most) once the bytes have gone, and keeps its old one during
//   the decode: 577 MiB at most. Whatever a file declares, a load stays under 1 GiB.

#include <cstdint>
#include <span>
#include <vector>

#include "display/DeviceContext.h"
#include "host/Page.h"

namespace zenk {

// A decoded picture, rows top-down. Indexed8: `pixels` holds width bytes a row and `palette`
// the file's colour table (entries the table lacks are black). Bgrx32: 4 * width bytes a row,
// the fourth byte of each pixel 0.
struct BmpPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelLayout layout = PixelLayout::Indexed8;
    PaletteRgb palette{};
    std::vector<std::uint8_t> pixels;
};

// The largest picture; see above.
inline constexpr std::int64_t kMaxBmpSide = 32768;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{8192} * 8192;

// The largest part of a file the loader reads: the largest picture at 4 bytes a pixel and a
// MiB for its headers and colour table.
inline constexpr std::size_t kMaxBmpFileBytes =
    static_cast<std::size_t>(kMaxBmpPixels) * 4 + (std::size_t{1} << 20);

// Throws EReadError when the file is too short for its headers, masks or colour table, and
// EInvalidGraphic when it is not a bitmap this decoder accepts. An empty file is a 0 x 0
// picture; pixel bytes missing at the end of the file leave those pixels 0.
[[nodiscard]] BmpPicture DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace zenk
