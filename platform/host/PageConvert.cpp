#include "platform/host/PageConvert.h"

#include <algorithm>
#include <cstring>

namespace zenk {

namespace {

// Two pixels a store: a pair costs two table loads, one or and one 64-bit store, so the loop
// runs at the load ports' pace instead of one store a pixel.
struct PairTables {
    std::uint64_t first[256];   // the colour in the low half
    std::uint64_t second[256];  // the colour in the high half
};

void FillTables(const PaletteRgb& palette, PairTables& tables) {
    for (int i = 0; i < 256; ++i) {
        const std::uint64_t colour = palette[i] | 0xFF000000u;
        tables.first[i] = colour;
        tables.second[i] = colour << 32;
    }
}

// Four pairs from the eight indices in `indices`, lowest byte first.
inline void ConvertEight(std::uint64_t indices, std::uint32_t* to, const PairTables& tables) {
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint64_t two =
            tables.first[indices & 0xFF] | tables.second[(indices >> 8) & 0xFF];
        std::memcpy(to + 2 * pair, &two, sizeof two);
        indices >>= 16;
    }
}

void ConvertRow(const std::uint8_t* from, std::uint32_t* to, std::int32_t count,
                const PairTables& tables) {
    std::int32_t x = 0;
    // Two independent words of indices a step keep both load ports busy.
    for (; x + 16 <= count; x += 16) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, from + x, sizeof low);
        std::memcpy(&high, from + x + 8, sizeof high);
        ConvertEight(low, to + x, tables);
        ConvertEight(high, to + x + 8, tables);
    }
    for (; x < count; ++x) to[x] = static_cast<std::uint32_t>(tables.first[from[x]]);
}

}  // namespace

void ConvertPage(const Page& page, void* pixels, std::int32_t pitch, std::int32_t width,
                 std::int32_t height) {
    PairTables tables;
    FillTables(*page.palette, tables);
    const std::int32_t columns = std::min(width, page.width);
    const std::int32_t rows = std::min(height, page.height);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = page.pixels + static_cast<std::ptrdiff_t>(y) * page.pitch;
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * pitch);
        ConvertRow(from, to, columns, tables);
    }
}

}  // namespace zenk
