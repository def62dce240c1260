#include "platform/host/PageConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zenk {

namespace {

// Two pixels a store: a pair costs two table loads, one or and one 64-bit store, so the loop
// runs at the load ports' pace instead of one store a pixel.
struct PairTables {
    std::uint64_t first[256];   // the colour in the low half
    std::uint64_t second[256];  // the colour in the high half
};

void FillTables(const PageLookup& lookup, PairTables& tables) {
    for (int i = 0; i < 256; ++i) {
        const std::uint64_t colour = lookup[i];
        tables.first[i] = colour;
        tables.second[i] = colour << 32;
    }
}

// Stores through memcpy: a target row may start at any byte.
inline void Store(std::uint8_t* to, std::uint32_t pixel) { std::memcpy(to, &pixel, sizeof pixel); }

// Four pairs from the eight indices in `indices`, lowest byte first.
inline void ConvertEight(std::uint64_t indices, std::uint8_t* to, const PairTables& tables) {
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint64_t two =
            tables.first[indices & 0xFF] | tables.second[(indices >> 8) & 0xFF];
        std::memcpy(to + 8 * pair, &two, sizeof two);
        indices >>= 16;
    }
}

void ConvertRow(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                const PairTables& tables) {
    std::int32_t x = 0;
    // Two independent words of indices a step keep both load ports busy.
    for (; x + 16 <= count; x += 16) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, from + x, sizeof low);
        std::memcpy(&high, from + x + 8, sizeof high);
        ConvertEight(low, to + 4 * x, tables);
        ConvertEight(high, to + 4 * x + 32, tables);
    }
    for (; x < count; ++x) Store(to + 4 * x, static_cast<std::uint32_t>(tables.first[from[x]]));
}

// Each index as `scale` pixels side by side.
void ConvertRowScaled(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                      std::int32_t scale, const PageLookup& lookup) {
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t pixel = lookup[from[x]];
        for (std::int32_t copy = 0; copy < scale; ++copy, to += 4) Store(to, pixel);
    }
}

// The visible part of an axis: how many page pixels fit after the offset at this scale.
std::int32_t Visible(std::int32_t page, std::int32_t screen, std::int32_t offset,
                     std::int32_t scale) {
    return std::max(0, std::min(page, (screen - offset) / scale));
}

}  // namespace

PageLookup ArgbLookup(const PaletteRgb& palette) {
    PageLookup lookup;
    for (int i = 0; i < 256; ++i) lookup[i] = palette[i] | 0xFF000000u;
    return lookup;
}

PagePlacement PlacePage(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t width,
                        std::int32_t height) {
    PagePlacement placement;
    if (pageWidth > 0 && pageHeight > 0)
        placement.scale = std::max(1, std::min(width / pageWidth, height / pageHeight));
    placement.left = std::max(0, (width - placement.scale * pageWidth) / 2);
    placement.top = std::max(0, (height - placement.scale * pageHeight) / 2);
    return placement;
}

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height) {
    const PagePlacement at = PlacePage(page.width, page.height, width, height);
    const std::int32_t columns = Visible(page.width, width, at.left, at.scale);
    const std::int32_t rows = Visible(page.height, height, at.top, at.scale);
    PairTables tables;
    if (at.scale == 1) FillTables(lookup, tables);
    auto* const origin = static_cast<std::uint8_t*>(pixels) +
                         static_cast<std::ptrdiff_t>(at.top) * pitch +
                         static_cast<std::ptrdiff_t>(at.left) * 4;
    const auto rowBytes = static_cast<std::size_t>(columns) * at.scale * 4;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = page.pixels + static_cast<std::ptrdiff_t>(y) * page.pitch;
        std::uint8_t* to = origin + static_cast<std::ptrdiff_t>(y) * at.scale * pitch;
        if (at.scale == 1) {
            ConvertRow(from, to, columns, tables);
            continue;
        }
        ConvertRowScaled(from, to, columns, at.scale, lookup);
        // The block's other rows repeat its first.
        for (std::int32_t copy = 1; copy < at.scale; ++copy)
            std::memcpy(to + static_cast<std::ptrdiff_t>(copy) * pitch, to, rowBytes);
    }
}

}  // namespace zenk
