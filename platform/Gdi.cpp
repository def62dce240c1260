// SPDX-License-Identifier: Zlib
#include "platform/Gdi.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "display/Palette.h"

namespace zenk {

namespace {

// A copy's rectangle on the destination, and where it starts on the source.
struct CopyArea {
    std::int32_t x, y, width, height, sourceX, sourceY;
};

// One axis of a copy: where it starts on the destination and on the source, and its length.
struct CopyAxis {
    std::int64_t at, from, length;
};

// Starts moved on together until neither is before its picture, the length cut to both ends.
CopyAxis ClipAxis(CopyAxis a, std::int64_t destinationSize, std::int64_t sourceSize) {
    const std::int64_t skipped = std::max({std::int64_t{0}, -a.at, -a.from});
    a.at += skipped;
    a.from += skipped;
    a.length = std::min({a.length - skipped, destinationSize - a.at, sourceSize - a.from});
    return a;
}

// Cuts the copy to both pictures; false when nothing is left.
bool Clip(CopyArea& s, const TDeviceContext& destination, const TDeviceContext& source) {
    const CopyAxis x = ClipAxis({s.x, s.sourceX, s.width}, destination.width, source.width);
    const CopyAxis y = ClipAxis({s.y, s.sourceY, s.height}, destination.height, source.height);
    if (x.length <= 0 || y.length <= 0) return false;
    s = {static_cast<std::int32_t>(x.at),     static_cast<std::int32_t>(y.at),
         static_cast<std::int32_t>(x.length), static_cast<std::int32_t>(y.length),
         static_cast<std::int32_t>(x.from),   static_cast<std::int32_t>(y.from)};
    return true;
}

// Nearest palette index for true colours, remembering recent answers: pictures repeat colours.
class NearestCache {
public:
    std::uint8_t Index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::uint32_t rgb = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        Entry& e = entries_[(rgb * 2654435761u) >> 20];
        if (e.rgb != rgb + 1) e = {rgb + 1, NearestPaletteIndex(r, g, b)};
        return e.index;
    }

private:
    struct Entry {
        std::uint32_t rgb = 0;  // colour + 1, so that 0 means empty
        std::uint8_t index = 0;
    };
    std::array<Entry, 4096> entries_{};
};

}  // namespace

bool BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
            std::uint32_t rasterOperation) {
    if (rasterOperation != SRCCOPY || destination == nullptr || source == nullptr ||
        destination->layout != PixelLayout::Indexed8 || destination->palette == nullptr ||
        *destination->palette != DisplayPalette() ||
        (source->layout == PixelLayout::Indexed8 && source->palette == nullptr))
        return false;
    CopyArea s{x, y, width, height, sourceX, sourceY};
    if (!Clip(s, *destination, *source)) return true;

    auto destinationRow = [&](std::int32_t row) {
        return destination->bits + static_cast<std::ptrdiff_t>(s.y + row) * destination->pitch +
               s.x;
    };
    auto sourceRow = [&](std::int32_t row) {
        return source->bits + static_cast<std::ptrdiff_t>(s.sourceY + row) * source->pitch;
    };

    if (source->layout == PixelLayout::Indexed8) {
        if (*source->palette == *destination->palette) {
            for (std::int32_t row = 0; row < s.height; ++row)
                std::memmove(destinationRow(row), sourceRow(row) + s.sourceX,
                             static_cast<std::size_t>(s.width));
            return true;
        }
        // Each source palette entry is matched once.
        std::array<std::uint8_t, 256> map{};
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = (*source->palette)[i];
            map[i] = NearestPaletteIndex(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
        }
        for (std::int32_t row = 0; row < s.height; ++row) {
            const std::uint8_t* from = sourceRow(row) + s.sourceX;
            std::uint8_t* to = destinationRow(row);
            for (std::int32_t i = 0; i < s.width; ++i) to[i] = map[from[i]];
        }
        return true;
    }

    NearestCache nearest;
    for (std::int32_t row = 0; row < s.height; ++row) {
        const std::uint8_t* from = sourceRow(row) + static_cast<std::ptrdiff_t>(s.sourceX) * 4;
        std::uint8_t* to = destinationRow(row);
        for (std::int32_t i = 0; i < s.width; ++i, from += 4)
            to[i] = nearest.Index(from[2], from[1], from[0]);
    }
    return true;
}

}  // namespace zenk
