// SPDX-License-Identifier: Zlib
// Writes the bitmap fuzzer's seed corpus into the folder given: one small file for every
// header, depth and compression the decoder reads, so that mutations start from valid files.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/pictures/BmpWriter.h"

namespace {

using namespace zenk::pictures;

// Every index stays below `colours`, which must be at least 1 for the modulo. The picture opens
// with twelve equal pixels, a run that crosses from the first row of 7 into the second, and the
// rest step by 5. With 9 colours, pixels 12 and 13 get 60 % 9 = 6 and 65 % 9 = 2, so the
// run-length seed holds both a long run and changing pixels.
IndexImage Indices(std::uint32_t colours) {
    IndexImage image{7, 5, {}};
    for (std::int32_t i = 0; i < image.width * image.height; ++i)
        image.indices.push_back(static_cast<std::uint8_t>((i < 12 ? 1 : i * 5) % colours));
    return image;
}

RgbImage Colours() {
    RgbImage image(7, 5);
    // The cast wraps at 256: byte 9 is 261, stored as 5.
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = static_cast<std::uint8_t>(i * 29);
    return image;
}

// A 7 x 5 picture's header fields.
BmpFields Sized(std::uint32_t header, std::uint16_t bits, std::uint32_t compression, bool topDown) {
    BmpFields f;
    f.headerBytes = header;
    // Seven pixels leave a row's end off the format's four-byte boundary at several depths: 21
    // bytes of 24-bit colour pad to 24.
    f.width = 7;
    // A negative height is how the format marks rows stored top first.
    f.height = topDown ? -5 : 5;
    f.bitsPerPixel = bits;
    f.compression = compression;
    return f;
}

BmpFields Indexed(std::uint32_t header, std::uint16_t bits, std::uint32_t compression, bool topDown,
                  std::uint32_t colours) {
    BmpFields f = Sized(header, bits, compression, topDown);
    for (std::uint32_t i = 0; i < colours; ++i) f.palette.push_back(i * 0x010203u);
    // The 12-byte header has no field for a colour count. Elsewhere the count is set only for a
    // short palette: 5 colours at 4 bits are fewer than 16, so 5 is recorded.
    if (header != 12 && colours < (1u << bits)) f.coloursUsed = colours;
    const IndexImage image = Indices(colours);
    // EncodeRle is not told the row order, so run-length seeds must pass `topDown` as false.
    f.pixels = compression == kBmpRgb ? PackIndices(image, bits, topDown) : EncodeRle(image, bits);
    return f;
}

BmpFields Colour(std::uint32_t header, std::uint16_t bits, std::uint32_t compression, bool topDown,
                 std::array<std::uint32_t, 3> masks) {
    BmpFields f = Sized(header, bits, compression, topDown);
    f.masks = masks;
    // The same masks go to the header fields and the packer, so the two agree on where each
    // channel lies.
    f.pixels = PackColours(Colours(), bits, masks, topDown);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Plain 16-bit pixels are 5-5-5 by the format, while 5-6-5 has to be declared through bit
    // fields.
    const std::array<std::uint32_t, 3> rgb555{0x7C00, 0x03E0, 0x001F};
    const std::array<std::uint32_t, 3> rgb565{0xF800, 0x07E0, 0x001F};
    const std::array<std::uint32_t, 3> rgb888{0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<BmpFields> seeds = {
        Indexed(12, 1, kBmpRgb, false, 2),
        Indexed(12, 4, kBmpRgb, false, 16),
        Indexed(12, 8, kBmpRgb, false, 20),
        Indexed(40, 1, kBmpRgb, true, 2),
        Indexed(40, 4, kBmpRgb, false, 5),
        Indexed(40, 8, kBmpRgb, false, 256),
        Indexed(40, 8, kBmpRle8, false, 9),
        Indexed(40, 4, kBmpRle4, false, 16),
        Indexed(124, 4, kBmpRle4, false, 3),
        Indexed(108, 8, kBmpRgb, true, 7),
        Colour(12, 24, kBmpRgb, false, {}),
        Colour(40, 24, kBmpRgb, true, {}),
        Colour(40, 16, kBmpRgb, false, rgb555),
        Colour(40, 32, kBmpRgb, false, rgb888),
        Colour(40, 16, kBmpBitFields, false, rgb565),
        Colour(52, 16, kBmpBitFields, true, rgb565),
        Colour(56, 32, kBmpBitFields, false, {0xFF, 0xFF00, 0xFF0000}),
        Colour(124, 32, kBmpBitFields, true, {0x3FF00000, 0x000FFC00, 0x3FF}),
    };
    // Names follow list order from seed1.bmp, so an entry inserted midway renames those after it.
    int n = 0;
    for (const BmpFields& seed : seeds)
        zenk::WriteFileBytes(std::string(argv[1]) + "/seed" + std::to_string(++n) + ".bmp",
                             WriteBmp(seed));
    return 0;
}
