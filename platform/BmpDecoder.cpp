// SPDX-License-Identifier: Zlib
#include "platform/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/SysUtils.h"

namespace zenk {

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// From this size on, an info header carries the bit-field masks itself.
constexpr std::uint32_t kMaskedHeaderBytes = 52;
constexpr std::uint64_t kMaskBytes = 12;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

using Bytes = std::span<const std::uint8_t>;

std::uint32_t U16(const std::uint8_t* p) { return p[0] | std::uint32_t{p[1]} << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// `what` names the part of the file that ends at byte `count`.
void NeedBytes(Bytes file, std::uint64_t count, const char* what) {
    if (file.size() < count)
        throw EReadError("The file holds " + std::to_string(file.size()) + " bytes; its " + what +
                         " needs " + std::to_string(count));
}

// What the headers say, checked against each other and against the file's length.
struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, whichever way they run
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint64_t tableStart = 0;          // the first colour entry
    std::uint64_t entryBytes = 4;          // 3 in files with a core header
    std::uint64_t coloursUsed = 0;         // the info header's count; 0 for all the depth allows
    std::uint64_t colours = 0;             // entries the colour table holds (depths up to 8)
    std::array<std::uint32_t, 3> masks{};  // red, green, blue (depths above 8)
    std::uint64_t pixelStart = 0;          // the first pixel byte (may lie past the end)
};

bool ValidDepth(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool ValidCompression(std::uint32_t compression, std::uint32_t bits) {
    switch (compression) {
        case kRgb:
            return true;
        case kRle8:
            return bits == 8;
        case kRle4:
            return bits == 4;
        case kBitFields:
            return bits == 16 || bits == 32;
        default:
            return false;
    }
}

// Before anything is allocated: the bound that BmpDecoder.h promises.
void CheckSize(std::int64_t width, std::int64_t height) {
    if (width > kMaxBmpSide || height > kMaxBmpSide || width * height > kMaxBmpPixels)
        throw EInvalidGraphic::TooLarge(std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels; at most " + std::to_string(kMaxBmpSide) +
                                        " a side and " + std::to_string(kMaxBmpPixels) + " in all");
}

std::array<std::uint32_t, 3> DefaultMasks(std::uint32_t bits) {
    if (bits == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// Bit-field masks sit inside the larger info headers, else right after the header, before
// the colour table.
void ReadMasks(Bytes file, std::uint32_t headerBytes, Header& h) {
    h.masks = DefaultMasks(h.bitsPerPixel);
    if (h.compression != kBitFields) return;
    const std::uint8_t* masks = file.data() + kFileHeaderBytes + kInfoHeaderBytes;
    if (headerBytes < kMaskedHeaderBytes) {
        NeedBytes(file, h.tableStart + kMaskBytes, "colour masks");
        masks = file.data() + h.tableStart;
        h.tableStart += kMaskBytes;
    }
    h.masks = {U32(masks), U32(masks + 4), U32(masks + 8)};
}

std::string NotABitmap(Bytes file) {
    char text[64];
    std::snprintf(text, sizeof text, "Not a bitmap file: starts with 0x%02x 0x%02x", file[0],
                  file[1]);
    return text;
}

// Reads and checks the file header, the core or info header and the masks.
Header ReadHeaders(Bytes file) {
    NeedBytes(file, kFileHeaderBytes, "file header");
    if (file[0] != 'B' || file[1] != 'M') throw EInvalidGraphic(NotABitmap(file));
    NeedBytes(file, kFileHeaderBytes + 4, "header length");
    const std::uint8_t* info = file.data() + kFileHeaderBytes;
    const std::uint32_t headerBytes = U32(info);
    Header h;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (headerBytes == kCoreHeaderBytes) {
        NeedBytes(file, kFileHeaderBytes + kCoreHeaderBytes, "core header");
        width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        h.bitsPerPixel = U16(info + 10);
        h.entryBytes = 3;
    } else if (headerBytes >= kInfoHeaderBytes) {
        NeedBytes(file, kFileHeaderBytes + headerBytes, "info header");
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        planes = U16(info + 12);
        h.bitsPerPixel = U16(info + 14);
        h.compression = U32(info + 16);
        h.coloursUsed = U32(info + 32);
    } else {
        throw EInvalidGraphic("A header of " + std::to_string(headerBytes) + " bytes");
    }
    if (planes != 1) throw EInvalidGraphic(std::to_string(planes) + " colour planes");
    if (!ValidDepth(h.bitsPerPixel) || !ValidCompression(h.compression, h.bitsPerPixel))
        throw EInvalidGraphic("Compression " + std::to_string(h.compression) + " at " +
                              std::to_string(h.bitsPerPixel) + " bits a pixel");
    if (width < 0) throw EInvalidGraphic("A width of " + std::to_string(width));
    h.topDown = height < 0;
    height = h.topDown ? -height : height;
    CheckSize(width, height);
    h.width = static_cast<std::int32_t>(width);
    h.height = static_cast<std::int32_t>(height);
    h.tableStart = kFileHeaderBytes + headerBytes;
    h.pixelStart = U32(file.data() + 10);
    ReadMasks(file, headerBytes, h);
    return h;
}

// The colour table lies between the headers and the pixels. An info header may say how many
// entries it holds; a pixel offset that points into the table cuts it short, as writers of
// short tables do without saying so.
void PlaceTable(Bytes file, Header& h) {
    if (h.bitsPerPixel <= 8) {
        const std::uint64_t most = std::uint64_t{1} << h.bitsPerPixel;
        h.colours = h.coloursUsed != 0 ? std::min(h.coloursUsed, most) : most;
        if (h.pixelStart > h.tableStart && h.pixelStart < h.tableStart + h.colours * h.entryBytes)
            h.colours = (h.pixelStart - h.tableStart) / h.entryBytes;
    }
    const std::uint64_t tableEnd = h.tableStart + h.colours * h.entryBytes;
    NeedBytes(file, tableEnd, "colour table");
    h.pixelStart = std::max(h.pixelStart, tableEnd);
}

void ReadPalette(Bytes file, const Header& h, PaletteRgb& palette) {
    const std::uint8_t* entry = file.data() + h.tableStart;
    for (std::uint64_t i = 0; i < h.colours; ++i, entry += h.entryBytes)
        palette[i] = std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
}

// ---- Uncompressed rows ----

// One channel of a bit-field pixel, scaled to 8 bits by round(value * 255 / largest value),
// so that full scale is 255 and zero is 0 at every width. A mask with gaps counts as its
// whole span; an empty mask always gives 0.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), largest_(mask >> shift_) {
        if (largest_ <= 0xFF)
            for (std::uint32_t v = 0; v <= largest_; ++v) small_[v] = Scale(v);
    }
    [[nodiscard]] std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return largest_ <= 0xFF ? small_[v] : Scale(v);
    }

private:
    [[nodiscard]] std::uint8_t Scale(std::uint32_t v) const {
        if (largest_ == 0) return 0;
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + largest_ / 2) / largest_);
    }

    std::uint32_t mask_;
    int shift_;
    std::uint32_t largest_;                  // the mask moved down to bit 0
    std::array<std::uint8_t, 256> small_{};  // scaled values for spans of up to 8 bits
};

// Each row decoder turns the bytes of one file row (possibly cut short by the end of the file)
// into at most `width` output pixels.
struct IndexedRow {
    std::uint32_t bits;  // 1 or 4
    void operator()(const std::uint8_t* from, std::size_t bytes, std::uint8_t* to,
                    std::size_t width) const {
        const std::size_t count = std::min(width, bytes * 8 / bits);
        const std::uint32_t valueMask = (1u << bits) - 1;
        for (std::size_t x = 0; x < count; ++x) {
            const std::size_t bit = x * bits;
            to[x] = static_cast<std::uint8_t>(from[bit >> 3] >> (8 - bits - (bit & 7)) & valueMask);
        }
    }
};

struct ByteRow {
    void operator()(const std::uint8_t* from, std::size_t bytes, std::uint8_t* to,
                    std::size_t width) const {
        std::memcpy(to, from, std::min(width, bytes));
    }
};

// Blue, green, red in the first three bytes of 3 (24 bits) or 4 (plain 32 bits, the fourth
// ignored).
struct BgrRow {
    std::size_t pixelBytes;
    void operator()(const std::uint8_t* from, std::size_t bytes, std::uint8_t* to,
                    std::size_t width) const {
        const std::size_t count = std::min(width, bytes / pixelBytes);
        for (std::size_t x = 0; x < count; ++x, from += pixelBytes, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
};

struct MaskedRow {
    std::uint32_t pixelBytes;  // 2 or 4
    Channel red, green, blue;
    void operator()(const std::uint8_t* from, std::size_t bytes, std::uint8_t* to,
                    std::size_t width) const {
        const std::size_t count = std::min(width, bytes / pixelBytes);
        for (std::size_t x = 0; x < count; ++x, from += pixelBytes, to += 4) {
            const std::uint32_t pixel = pixelBytes == 2 ? U16(from) : U32(from);
            to[0] = blue(pixel);
            to[1] = green(pixel);
            to[2] = red(pixel);
        }
    }
};

// Output row that file row `row` lands on.
std::size_t OutputRow(const Header& h, std::int64_t row) {
    return static_cast<std::size_t>(h.topDown ? row : h.height - 1 - row);
}

template <typename DecodeRow>
void DecodeRows(Bytes file, const Header& h, BmpPicture& picture, const DecodeRow& decodeRow) {
    const std::uint64_t stride = (std::uint64_t(h.width) * h.bitsPerPixel + 31) / 32 * 4;
    const std::size_t pitch = picture.pixels.size() / static_cast<std::size_t>(h.height);
    for (std::int64_t row = 0; row < h.height; ++row) {
        const std::uint64_t start = h.pixelStart + static_cast<std::uint64_t>(row) * stride;
        if (start >= file.size()) return;
        const std::size_t bytes = static_cast<std::size_t>(std::min(stride, file.size() - start));
        decodeRow(file.data() + start, bytes, picture.pixels.data() + OutputRow(h, row) * pitch,
                  static_cast<std::size_t>(h.width));
    }
}

// ---- Run-length streams ----

// Writes an RLE8 or RLE4 stream into the indexed picture. Pixels beyond the right edge are
// dropped, rows beyond the last end the stream, and pixels the stream never reaches stay 0.
class RleWriter {
public:
    RleWriter(const Header& h, BmpPicture& picture, bool nibbles)
        : h_(h), pixels_(picture.pixels.data()), nibbles_(nibbles) {}

    void Decode(Bytes data) {
        std::size_t p = 0;
        while (p + 2 <= data.size() && y_ < h_.height) {
            const std::uint8_t count = data[p];
            const std::uint8_t value = data[p + 1];
            p += 2;
            if (count > 0) {
                Run(count, value);
            } else if (value == 0) {
                x_ = 0;
                ++y_;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                if (p + 2 > data.size()) return;
                x_ += data[p];
                y_ += data[p + 1];
                p += 2;
            } else {
                const std::size_t bytes = nibbles_ ? (value + 1u) / 2 : value;
                Absolute(value, data.subspan(p, std::min(bytes, data.size() - p)));
                p = std::min(data.size(), p + bytes + (bytes & 1));
            }
        }
    }

private:
    // Puts `count` pixels from x_ on, pixel i being pixel(i), dropping those past the edge.
    template <typename Pixel>
    void Put(std::size_t count, const Pixel& pixel) {
        if (x_ < h_.width) {
            const std::size_t visible = std::min<std::size_t>(count, h_.width - x_);
            std::uint8_t* to = pixels_ + OutputRow(h_, y_) * static_cast<std::size_t>(h_.width) +
                               static_cast<std::size_t>(x_);
            for (std::size_t i = 0; i < visible; ++i) to[i] = pixel(i);
        }
        x_ += static_cast<std::int64_t>(count);
    }

    void Run(std::size_t count, std::uint8_t value) {
        if (nibbles_)
            Put(count, [value](std::size_t i) { return Nibble(value, i); });
        else
            Put(count, [value](std::size_t) { return value; });
    }

    // A stream cut short ends inside an absolute run, so only the pixels present count.
    void Absolute(std::size_t count, Bytes from) {
        if (nibbles_)
            Put(std::min(count, from.size() * 2),
                [from](std::size_t i) { return Nibble(from[i / 2], i); });
        else
            Put(std::min(count, from.size()), [from](std::size_t i) { return from[i]; });
    }

    // Pixel i of a byte that holds two, the high nibble first.
    static std::uint8_t Nibble(std::uint8_t byte, std::size_t i) {
        return (i & 1) != 0 ? byte & 0x0F : byte >> 4;
    }

    const Header& h_;
    std::uint8_t* pixels_;
    bool nibbles_;        // RLE4: two pixels a byte
    std::int64_t x_ = 0;  // in pixels; may run past the right edge
    std::int64_t y_ = 0;  // rows from the first in the file
};

void DecodePixels(Bytes file, const Header& h, BmpPicture& picture) {
    if (h.compression == kRle8 || h.compression == kRle4) {
        if (h.pixelStart < file.size())
            RleWriter(h, picture, h.compression == kRle4).Decode(file.subspan(h.pixelStart));
        return;
    }
    switch (h.bitsPerPixel) {
        case 1:
        case 4:
            DecodeRows(file, h, picture, IndexedRow{h.bitsPerPixel});
            return;
        case 8:
            DecodeRows(file, h, picture, ByteRow{});
            return;
        case 24:
            DecodeRows(file, h, picture, BgrRow{3});
            return;
        case 32:
            if (h.compression == kRgb) {
                DecodeRows(file, h, picture, BgrRow{4});
                return;
            }
            [[fallthrough]];
        default:
            DecodeRows(file, h, picture,
                       MaskedRow{h.bitsPerPixel / 8, Channel(h.masks[0]), Channel(h.masks[1]),
                                 Channel(h.masks[2])});
    }
}

}  // namespace

BmpPicture DecodeBmp(std::span<const std::uint8_t> file) {
    BmpPicture picture;
    if (file.empty()) return picture;
    Header h = ReadHeaders(file);
    PlaceTable(file, h);
    ReadPalette(file, h, picture.palette);

    picture.width = h.width;
    picture.height = h.height;
    picture.layout = h.bitsPerPixel <= 8 ? PixelLayout::Indexed8 : PixelLayout::Bgrx32;
    const std::size_t pixelBytes = picture.layout == PixelLayout::Indexed8 ? 1 : 4;
    picture.pixels.assign(static_cast<std::size_t>(h.width) * h.height * pixelBytes, 0);
    if (!picture.pixels.empty()) DecodePixels(file, h, picture);
    return picture;
}

}  // namespace zenk
