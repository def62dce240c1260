// SPDX-License-Identifier: Zlib
#pragma once
// Windows bitmap files made by code: the plain 24-bit file that the data maker writes, and
// every variant of the format that the decoder's tests need, broken ones included.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

// 24 bits a pixel, 40-byte info header, uncompressed, rows bottom-up.
[[nodiscard]] std::vector<std::uint8_t> EncodeBmp24(const RgbImage& image);

inline constexpr std::uint32_t kBmpRgb = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpBitFields = 3;

// One palette index a pixel, rows top-down without padding.
struct IndexImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;
};

// The fields of a file, written as they are and never checked, so that a test can lie in any.
struct BmpFields {
    // 12 writes a core header (16-bit sizes, 3-byte colour entries); 40 or more an info header,
    // zero-filled beyond the fields below.
    std::uint32_t headerBytes = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = kBmpRgb;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, every entry written
    // Red, green, blue: inside headers of 52 bytes or more, else after the header and only
    // with bit fields.
    std::array<std::uint32_t, 3> masks{};
    std::optional<std::uint32_t> pixelOffset;  // default: right after the colour table
    std::vector<std::uint8_t> pixels;          // the pixel data as stored
};

[[nodiscard]] std::vector<std::uint8_t> WriteBmp(const BmpFields& fields);

// Uncompressed pixel data, each row padded to four bytes, bottom row first unless top-down.
// Indices take 1, 4 or 8 bits; colours 16, 24 or 32, where 16 and 32 round each channel to
// its mask (masks must be contiguous) and 24 writes blue, green, red.
[[nodiscard]] std::vector<std::uint8_t> PackIndices(const IndexImage& image, int bits,
                                                    bool topDown);
[[nodiscard]] std::vector<std::uint8_t> PackColours(const RgbImage& image, int bits,
                                                    const std::array<std::uint32_t, 3>& masks,
                                                    bool topDown);

// An RLE8 (bits 8) or RLE4 (bits 4) stream, bottom row first: runs of three or more equal
// pixels as encoded runs, the rest as absolute runs (single pixels as runs of one), an end of
// line after every row but the last and an end of bitmap after it.
[[nodiscard]] std::vector<std::uint8_t> EncodeRle(const IndexImage& image, int bits);

}  // namespace zenk::pictures
