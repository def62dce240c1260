// SPDX-License-Identifier: Zlib
#include "tools/pictures/BmpWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zenk::pictures {

namespace {

// Builds bitmap files in memory in two separate steps. PackIndices, PackColours or EncodeRle turns
// a picture into stored pixel data, and WriteBmp puts the headers, masks and palette in front of
// it. The two meet in BmpFields::pixels, and the caller has to keep the size, depth and
// compression there in line with how the data was packed. EncodeBmp24 does this joining for the
// plain case.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kMaskedHeaderBytes = 52;

class Out {
public:
    explicit Out(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    // Drops all but the low 8 bits, so U16 and U32 can pass shifted values on unmasked:
    // U16(0x1234) appends 34 12.
    void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(v);
        U16(v >> 16);
    }
    void Zeros(std::size_t count) { bytes_.resize(bytes_.size() + count, 0); }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Bits are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
// gives 4 words, so 16 bytes for 15 bytes of colour.
std::size_t Stride(std::int32_t width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

std::int32_t FileRow(std::int32_t row, std::int32_t height, bool topDown) {
    return topDown ? row : height - 1 - row;
}

// An 8-bit value rounded to the width of the mask and moved into place.
std::uint32_t IntoMask(std::uint8_t value, std::uint32_t mask) {
    // Without a set bit countr_zero gives 32, and shifting a 32-bit value that far is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    // For mask 0xF800 the shift is 11 and the largest value 31, so 128 becomes 15.56, rounds to 16
    // and lands as 0x8000.
    const std::uint64_t largest = mask >> shift;
    return static_cast<std::uint32_t>(std::llround(value * static_cast<double>(largest) / 255.0))
           << shift;
}

void PutLittleEndian(std::uint8_t* to, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The RLE encoding of one row.
void EncodeRleRow(const std::uint8_t* row, std::int32_t width, int bits, Out& out) {
    auto runAt = [&](std::int32_t i) {
        // The length has to fit the count byte, so 300 equal pixels come out as runs of 255 and
        // 45.
        std::int32_t j = i + 1;
        while (j < width && j - i < 255 && row[j] == row[i]) ++j;
        return j - i;
    };
    // An encoded RLE4 run alternates between the high and the low nibble, so one colour needs its
    // index in both: 5 becomes 0x55.
    auto packed = [&](std::uint8_t index) {
        return bits == 4 ? static_cast<std::uint32_t>(index << 4 | index) : index;
    };
    std::int32_t i = 0;
    while (i < width) {
        const std::int32_t run = runAt(i);
        if (run >= 3) {
            out.U8(static_cast<std::uint32_t>(run));
            out.U8(packed(row[i]));
            i += run;
            continue;
        }
        // Collects pixels until a run of three begins. In 1 2 2 3 3 3 it stops at the first 3,
        // giving 00 03 01 02 02 00 and then 03 03 in RLE8. The run at i is shorter than three, so
        // at least one pixel is taken and the outer loop moves on.
        std::int32_t end = i;
        while (end < width && end - i < 255 && runAt(end) < 3) ++end;
        const std::int32_t count = end - i;
        // After a 0 byte the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so an
        // absolute run needs three pixels or more.
        if (count < 3) {
            for (; i < end; ++i) {
                out.U8(1);
                out.U8(packed(row[i]));
            }
            continue;
        }
        out.U8(0);
        out.U8(static_cast<std::uint32_t>(count));
        std::size_t bytes = 0;
        for (std::int32_t k = 0; k < count; k += bits == 4 ? 2 : 1, ++bytes) {
            if (bits == 8)
                out.U8(row[i + k]);
            else
                out.U8(static_cast<std::uint32_t>(row[i + k] << 4 |
                                                  (k + 1 < count ? row[i + k + 1] : 0)));
        }
        // Absolute runs are padded to 16 bits: five RLE4 pixels fill three bytes and need one
        // more.
        if (bytes % 2 != 0) out.U8(0);
        i = end;
    }
}

}  // namespace

std::vector<std::uint8_t> WriteBmp(const BmpFields& f) {
    const bool core = f.headerBytes == kCoreHeaderBytes;
    const bool masksAfter =
        !core && f.headerBytes < kMaskedHeaderBytes && f.compression == kBmpBitFields;
    const std::size_t entryBytes = core ? 3 : 4;
    // With a 40-byte header, bit fields and no palette this is 14 + 40 + 12 = 66.
    const std::size_t tableEnd =
        kFileHeaderBytes + f.headerBytes + (masksAfter ? 12 : 0) + f.palette.size() * entryBytes;
    const auto pixelOffset = f.pixelOffset.value_or(static_cast<std::uint32_t>(tableEnd));

    std::vector<std::uint8_t> bytes;
    Out out(bytes);
    out.U8('B');
    out.U8('M');
    // An offset past the table counts the gap that is filled below; one pointing into the headers
    // does not shrink the size.
    out.U32(
        static_cast<std::uint32_t>(std::max<std::size_t>(tableEnd, pixelOffset) + f.pixels.size()));
    out.U32(0);
    out.U32(pixelOffset);
    out.U32(f.headerBytes);
    if (core) {
        out.U16(static_cast<std::uint32_t>(f.width));
        out.U16(static_cast<std::uint32_t>(f.height));
        out.U16(f.planes);
        out.U16(f.bitsPerPixel);
    } else {
        out.U32(static_cast<std::uint32_t>(f.width));
        out.U32(static_cast<std::uint32_t>(f.height));
        out.U16(f.planes);
        out.U16(f.bitsPerPixel);
        out.U32(f.compression);
        out.U32(static_cast<std::uint32_t>(f.pixels.size()));
        out.U32(2835);  // 72 dots an inch, both ways
        out.U32(2835);
        out.U32(f.coloursUsed);
        out.U32(0);
        std::size_t written = kInfoHeaderBytes;
        if (f.headerBytes >= kMaskedHeaderBytes || masksAfter) {
            for (const std::uint32_t mask : f.masks) out.U32(mask);
            if (!masksAfter) written += 12;
        }
        // Masks after the header are not part of its stated length, so they are not counted in
        // `written`. A 108-byte header has 52 bytes written and gets 56 zeros; the comparison
        // keeps the unsigned subtraction from wrapping for headers under 40.
        out.Zeros(f.headerBytes > written ? f.headerBytes - written : 0);
    }
    for (const std::uint32_t colour : f.palette) {
        out.U8(colour);
        out.U8(colour >> 8);
        out.U8(colour >> 16);
        if (!core) out.U8(0);
    }
    // An offset short of the bytes already written moves nothing: the pixels still follow the
    // table.
    if (pixelOffset > bytes.size()) out.Zeros(pixelOffset - bytes.size());
    bytes.insert(bytes.end(), f.pixels.begin(), f.pixels.end());
    return bytes;
}

std::vector<std::uint8_t> PackIndices(const IndexImage& image, int bits, bool topDown) {
    const std::size_t stride = Stride(image.width, bits);
    std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = data.data() + stride * FileRow(y, image.height, topDown);
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            const std::uint8_t index = image.indices[static_cast<std::size_t>(y) * image.width + x];
            // The leftmost pixel takes the highest bits: at 4 bits, x = 3 starts at bit 12, the
            // low nibble of byte 1. OR relies on the zeroed buffer, and an index too wide for
            // `bits` would spill into its neighbour.
            row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
        }
    }
    return data;
}

std::vector<std::uint8_t> PackColours(const RgbImage& image, int bits,
                                      const std::array<std::uint32_t, 3>& masks, bool topDown) {
    const std::size_t stride = Stride(image.width, bits);
    const int pixelBytes = bits / 8;
    std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* to = data.data() + stride * FileRow(y, image.height, topDown);
        for (std::int32_t x = 0; x < image.width; ++x, to += pixelBytes) {
            const std::uint8_t* rgb = image.At(x, y);
            if (bits == 24) {
                to[0] = rgb[2];
                to[1] = rgb[1];
                to[2] = rgb[0];
            } else {
                // With masks F800, 07E0 and 001F, the colour 255, 128, 0 gives F800 | 0400 | 0 =
                // FC00, stored as 00 FC.
                PutLittleEndian(to,
                                IntoMask(rgb[0], masks[0]) | IntoMask(rgb[1], masks[1]) |
                                    IntoMask(rgb[2], masks[2]),
                                pixelBytes);
            }
        }
    }
    return data;
}

std::vector<std::uint8_t> EncodeRle(const IndexImage& image, int bits) {
    std::vector<std::uint8_t> bytes;
    Out out(bytes);
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        EncodeRleRow(image.indices.data() + static_cast<std::size_t>(y) * image.width, image.width,
                     bits, out);
        out.U8(0);
        // The last row ends with 00 01 instead of 00 00. A picture of no rows yields an empty
        // stream without either.
        out.U8(y == 0 ? 1 : 0);
    }
    return bytes;
}

std::vector<std::uint8_t> EncodeBmp24(const RgbImage& image) {
    BmpFields fields;
    fields.width = image.width;
    fields.height = image.height;
    // Bottom-up packing matches the positive height, and the masks can be empty because 24-bit
    // packing does not read them.
    fields.pixels = PackColours(image, 24, {}, false);
    return WriteBmp(fields);
}

}  // namespace zenk::pictures
