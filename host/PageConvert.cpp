#include "host/PageConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Sixteen pixels a step without a load a pixel: the lookup sits in sixteen registers, eight
// two-register permutes pick each index's entry among 32 of them, and the index's top three
// bits choose among the eight picks. Returns how many pixels it converted.
__attribute__((target("avx512f"))) std::int32_t ConvertSixteens(const std::uint8_t* from,
                                                                std::uint8_t* to,
                                                                std::int32_t count,
                                                                const PageLookup& lookup) {
    __m512i entries[16];
    for (int i = 0; i < 16; ++i) entries[i] = _mm512_loadu_si512(lookup.data() + 16 * i);
    const __m512i bit5 = _mm512_set1_epi32(0x20);
    const __m512i bit6 = _mm512_set1_epi32(0x40);
    const __m512i bit7 = _mm512_set1_epi32(0x80);
    std::int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        // The zero-masked form: GCC's plain one warns of an undefined register it fills.
        const __m512i indices = _mm512_maskz_cvtepu8_epi32(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
        __m512i picks[8];
        for (int k = 0; k < 8; ++k)
            picks[k] = _mm512_permutex2var_epi32(entries[2 * k], indices, entries[2 * k + 1]);
        const __mmask16 odd32 = _mm512_test_epi32_mask(indices, bit5);
        for (int k = 0; k < 4; ++k)
            picks[k] = _mm512_mask_blend_epi32(odd32, picks[2 * k], picks[2 * k + 1]);
        const __mmask16 odd64 = _mm512_test_epi32_mask(indices, bit6);
        for (int k = 0; k < 2; ++k)
            picks[k] = _mm512_mask_blend_epi32(odd64, picks[2 * k], picks[2 * k + 1]);
        const __mmask16 upper = _mm512_test_epi32_mask(indices, bit7);
        _mm512_storeu_si512(to + 4 * x, _mm512_mask_blend_epi32(upper, picks[0], picks[1]));
    }
    return x;
}
#endif

// The part of a row that the path converts in wide steps; ConvertRow does the rest.
std::int32_t ConvertWide([[maybe_unused]] const std::uint8_t* from,
                         [[maybe_unused]] std::uint8_t* to, [[maybe_unused]] std::int32_t count,
                         [[maybe_unused]] const PageLookup& lookup,
                         [[maybe_unused]] ConvertPath path) {
#if defined(__x86_64__)
    if (path == ConvertPath::Avx512) return ConvertSixteens(from, to, count, lookup);
#endif
    return 0;
}

// Each index as `scale` pixels side by side.
void ConvertRowScaled(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                      std::int32_t scale, const PageLookup& lookup) {
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t pixel = lookup[from[x]];
        for (std::int32_t copy = 0; copy < scale; ++copy, to += 4) Store(to, pixel);
    }
}

// Every shrink-th index, as one pixel each.
void ConvertRowShrunk(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                      std::int32_t shrink, const PageLookup& lookup) {
    for (std::int32_t x = 0; x < count; ++x, to += 4) Store(to, lookup[from[x * shrink]]);
}

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) { return (a + b - 1) / b; }

// The visible part of an axis: how many page pixels fit after the offset at this scale.
std::int32_t Visible(std::int32_t page, std::int32_t screen, std::int32_t offset,
                     std::int32_t scale) {
    return std::max(0, std::min(page, (screen - offset) / scale));
}

// The shrunk page on an axis: how many screen pixels it covers.
std::int32_t Shrunk(std::int32_t page, std::int32_t shrink) { return CeilDiv(page, shrink); }

// Scaling down is rare (a screen below 640 x 480) and kept plain.
void ConvertPageShrunk(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                       const PagePlacement& at) {
    const std::int32_t columns = Shrunk(page.width, at.shrink);
    const std::int32_t rows = Shrunk(page.height, at.shrink);
    auto* const origin = static_cast<std::uint8_t*>(pixels) +
                         static_cast<std::ptrdiff_t>(at.top) * pitch +
                         static_cast<std::ptrdiff_t>(at.left) * 4;
    for (std::int32_t y = 0; y < rows; ++y)
        ConvertRowShrunk(page.pixels + static_cast<std::ptrdiff_t>(y) * at.shrink * page.pitch,
                         origin + static_cast<std::ptrdiff_t>(y) * pitch, columns, at.shrink,
                         lookup);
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
    if (pageWidth <= 0 || pageHeight <= 0 || width <= 0 || height <= 0) return placement;
    if (width < pageWidth || height < pageHeight) {
        placement.shrink = std::max(CeilDiv(pageWidth, width), CeilDiv(pageHeight, height));
        placement.left = (width - Shrunk(pageWidth, placement.shrink)) / 2;
        placement.top = (height - Shrunk(pageHeight, placement.shrink)) / 2;
        return placement;
    }
    placement.scale = std::min(width / pageWidth, height / pageHeight);
    placement.left = (width - placement.scale * pageWidth) / 2;
    placement.top = (height - placement.scale * pageHeight) / 2;
    return placement;
}

bool ConvertPathAvailable(ConvertPath path) {
#if defined(__x86_64__)
    return path == ConvertPath::Pairs || __builtin_cpu_supports("avx512f");
#else
    return path == ConvertPath::Pairs;
#endif
}

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height) {
    static const ConvertPath widest =
        ConvertPathAvailable(ConvertPath::Avx512) ? ConvertPath::Avx512 : ConvertPath::Pairs;
    ConvertPage(page, lookup, pixels, pitch, width, height, widest);
}

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height, ConvertPath path) {
    const PagePlacement at = PlacePage(page.width, page.height, width, height);
    if (at.shrink > 1) {
        ConvertPageShrunk(page, lookup, pixels, pitch, at);
        return;
    }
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
            const std::int32_t done = ConvertWide(from, to, columns, lookup, path);
            ConvertRow(from + done, to + 4 * done, columns - done, tables);
            continue;
        }
        ConvertRowScaled(from, to, columns, at.scale, lookup);
        // The block's other rows repeat its first.
        for (std::int32_t copy = 1; copy < at.scale; ++copy)
            std::memcpy(to + static_cast<std::ptrdiff_t>(copy) * pitch, to, rowBytes);
    }
}

}  // namespace zenk
