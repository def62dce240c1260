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
// - The largest picture: each side at most 32768 and the decoded storage at most 24 MiB, i.e.
//   24 Mi pixels at depths up to 8 (6144 x 4096) and 6 Mi above (3072 x 2048). That is room
//   for any screen many times over, and since the picture is all that the decoder allocates
//   (it copies nothing else), a load holds at most 24 MiB beside the file's bytes, which are
//   read up to kMaxBmpFileBytes: any file, however large it says it is, loads in under 64 MiB.
//   Larger pictures throw EInvalidGraphic("Bitmap image is too large"); a side of 0 gives a
//   picture without pixels.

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

// The largest part of a file the loader reads: more than the largest accepted picture needs.
inline constexpr std::size_t kMaxBmpFileBytes = std::size_t{32} << 20;

// Throws EReadError when the file is too short for its headers, masks or colour table, and
// EInvalidGraphic when it is not a bitmap this decoder accepts. An empty file is a 0 x 0
// picture; pixel bytes missing at the end of the file leave those pixels 0.
[[nodiscard]] BmpPicture DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace zenk
