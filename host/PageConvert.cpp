// SPDX-License-Identifier: Zlib
#include "host/PageConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host/Cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include "host/PageConvertWasm.h"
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

// The next two indices into the word's lowest two bytes. The empty statement hides the word's
// value from the compiler, so that it shifts the one word for every two indices and takes each
// from its own byte of the register, instead of shifting a copy of the word for every index:
// measured 11 % faster on the pairs.
inline void NextTwo(std::uint64_t& indices) {
    indices >>= 16;
#if defined(__x86_64__)
    asm("" : "+r"(indices));
#endif
}

// Four pairs from the eight indices in `indices`, lowest byte first.
inline void ConvertEight(std::uint64_t indices, std::uint8_t* to, const PairTables& tables) {
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint64_t two =
            tables.first[indices & 0xFF] | tables.second[(indices >> 8) & 0xFF];
        std::memcpy(to + 8 * pair, &two, sizeof two);
        NextTwo(indices);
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
inline void RepeatEach(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                       std::int32_t scale, const PageLookup& lookup) {
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t pixel = lookup[from[x]];
        for (std::int32_t copy = 0; copy < scale; ++copy, to += 4) Store(to, pixel);
    }
}

// The same with the scales of common screens known to the compiler, whose copies are then
// straight stores: with the scale read at every pixel the loop took 2.5 times as long.
void ConvertRowScaled(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                      std::int32_t scale, const PageLookup& lookup) {
    switch (scale) {
        case 2:
            RepeatEach(from, to, count, 2, lookup);
            break;
        case 3:
            RepeatEach(from, to, count, 3, lookup);
            break;
        case 4:
            RepeatEach(from, to, count, 4, lookup);
            break;
        default:
            RepeatEach(from, to, count, scale, lookup);
    }
}

// The visible part of a page and the target rows that it goes to.
struct Block {
    const std::uint8_t* from;
    std::ptrdiff_t fromPitch;
    std::uint8_t* to;
    std::ptrdiff_t toPitch;
    std::int32_t columns;
    std::int32_t rows;
    std::int32_t scale;
    const PageLookup& lookup;
};

// Each page row converted by `convertRow(from, to)` into the first target row of its block;
// convertRow returns how many of the row's leading bytes it wrote into every row of the block,
// and the block's other rows repeat the rest of the first.
template <typename ConvertRowFn>
void EachRow(const Block& block, ConvertRowFn convertRow) {
    const auto rowBytes = static_cast<std::size_t>(block.columns) * block.scale * 4;
    for (std::int32_t y = 0; y < block.rows; ++y) {
        std::uint8_t* to = block.to + y * block.scale * block.toPitch;
        const std::size_t done = convertRow(block.from + y * block.fromPitch, to);
        for (std::int32_t copy = 1; copy < block.scale; ++copy)
            std::memcpy(to + copy * block.toPitch + done, to + done, rowBytes - done);
    }
}

void ConvertBlockPlain(const Block& block) {
    if (block.scale > 1) {
        EachRow(block, [&](const std::uint8_t* from, std::uint8_t* to) {
            ConvertRowScaled(from, to, block.columns, block.scale, block.lookup);
            return std::size_t{0};
        });
        return;
    }
    PairTables tables;
    FillTables(block.lookup, tables);
    EachRow(block, [&](const std::uint8_t* from, std::uint8_t* to) {
        ConvertRow(from, to, block.columns, tables);
        return std::size_t{0};
    });
}

#if defined(__x86_64__)
// Above scale 1 a step of `lanes` page pixels becomes `scale` vectors, lane j of the k-th
// repeating pixel (lanes * k + j) / scale of the step: these are the lanes' picks, vector
// after vector. Scales above kWidestSpread (a screen over eight times the page) stay plain.
constexpr std::int32_t kWidestSpread = 8;

template <std::int32_t lanes>
struct Spreads {
    explicit Spreads(const Block& block) : rows(block.scale == 2 ? 2 : 1) {
        for (std::int32_t i = 0; i < lanes * block.scale; ++i)
            picks[static_cast<std::size_t>(i)] = i / block.scale;
    }
    std::array<std::int32_t, lanes * kWidestSpread> picks{};
    // The block's rows that each vector is stored into, the others copying the finished row.
    // Measured: at scale 2 the stores into both rows are faster, above it the copies (memcpy of
    // the finished row).
    std::int32_t rows;
};

// Where a step's vectors go, read out of the block and its spreads before a row's loop: the
// stores could alias them as far as the compiler knows.
struct Placing {
    const std::int32_t* picks;
    std::ptrdiff_t pitch;
    std::int32_t scale;
    std::int32_t rows;
};

template <std::int32_t lanes>
Placing PlacingOf(const Block& block, const Spreads<lanes>& spreads) {
    return {spreads.picks.data(), block.toPitch, block.scale, spreads.rows};
}

// The entries of the word's four lowest indices, lowest byte first, each inserted straight from
// the lookup, and the four shifted out of the word: one load a pixel, and the indices taken out
// two bytes at a time (the second byte of a register is its own operand). Measured: a gather of
// eight takes twice as long, and building the vector from general registers is slower than the
// plain pairs.
__attribute__((target("avx2"), always_inline)) inline __m128i LookUpFour(
    const std::uint32_t* lookup, std::uint64_t& indices) {
    __m128i four = _mm_cvtsi32_si128(static_cast<int>(lookup[indices & 0xFF]));
    four = _mm_insert_epi32(four, static_cast<int>(lookup[(indices >> 8) & 0xFF]), 1);
    NextTwo(indices);
    four = _mm_insert_epi32(four, static_cast<int>(lookup[indices & 0xFF]), 2);
    four = _mm_insert_epi32(four, static_cast<int>(lookup[(indices >> 8) & 0xFF]), 3);
    NextTwo(indices);
    return four;
}

__attribute__((target("avx2"), always_inline)) inline __m256i LookUpEight(
    const std::uint32_t* lookup, std::uint64_t indices) {
    const __m128i low = LookUpFour(lookup, indices);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), LookUpFour(lookup, indices), 1);
}

inline std::uint64_t LoadEight(const std::uint8_t* from) {
    std::uint64_t indices = 0;
    std::memcpy(&indices, from, sizeof indices);
    return indices;
}

__attribute__((target("avx2"), always_inline)) inline void StoreRows(std::uint8_t* to,
                                                                     std::ptrdiff_t pitch,
                                                                     std::int32_t rows,
                                                                     __m256i pixels) {
    for (std::int32_t row = 0; row < rows; ++row)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + row * pitch), pixels);
}

// How the AVX2 steps above scale 1 put a step's eight pixels into the block at the step's place
// in its first row. Scale 2: looked up as 0 1 4 5 | 2 3 6 7, so that doubling each lane within
// its half (unpack) gives pixels 0-3 and 4-7 in order, with no permute and no picks to load.
inline std::uint64_t HalvesCrossed(std::uint64_t indices) {
    return (indices & 0xFFFF00000000FFFFu) | ((indices >> 16) & 0xFFFF0000u) |
           ((indices << 16) & 0xFFFF00000000u);
}

__attribute__((target("avx2"), always_inline)) inline void StoreDoubled(const Placing& at,
                                                                        std::uint8_t* to,
                                                                        __m256i pixels) {
    // Into both rows of the block, as the spreads have it at scale 2: with the count a constant
    // the loop ran a quarter faster than reading it.
    StoreRows(to, at.pitch, 2, _mm256_unpacklo_epi32(pixels, pixels));
    StoreRows(to + 32, at.pitch, 2, _mm256_unpackhi_epi32(pixels, pixels));
}

// Above scale 2: spread by one permute a vector.
__attribute__((target("avx2"), always_inline)) inline void StoreSpread(const Placing& at,
                                                                       std::uint8_t* to,
                                                                       __m256i pixels) {
    for (std::int32_t k = 0; k < at.scale; ++k, to += 32)
        StoreRows(
            to, at.pitch, at.rows,
            _mm256_permutevar8x32_epi32(
                pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at.picks + 8 * k))));
}

inline std::uint64_t AsTheyCome(std::uint64_t indices) { return indices; }

// Scale 1: sixteen pixels a step, the first eight inserted into a vector from the lookup and the
// next eight made as pairs in general registers through the plain tables. The vector inserts
// are held to two loads a cycle, and the pairs need more instructions a pixel; side by side they
// share the load ports. Measured on AMD Zen 5: 41 us a 640 x 480 page against 45 for eight
// inserted at a time and 43 for the pairs alone.
struct HalfInPairs : Spreads<8> {
    explicit HalfInPairs(const Block& block) : Spreads<8>(block) {
        FillTables(block.lookup, tables);
    }
    PairTables tables;
};

__attribute__((target("avx2"))) std::int32_t ConvertSixteensHalfInPairs(const Block& block,
                                                                        const HalfInPairs& prepared,
                                                                        const std::uint8_t* from,
                                                                        std::uint8_t* to) {
    const std::uint32_t* const lookup = block.lookup.data();
    const std::int32_t columns = block.columns;
    std::int32_t x = 0;
    for (; x + 16 <= columns; x += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * x),
                            LookUpEight(lookup, LoadEight(from + x)));
        ConvertEight(LoadEight(from + x + 8), to + 4 * x + 32, prepared.tables);
    }
    return x;
}

// Eight pixels a step, their indices in the order `reorder` gives, put in place by `store`.
// Returns how many pixels it converted.
template <auto reorder, auto store>
__attribute__((target("avx2"))) std::int32_t ConvertEights(const Block& block,
                                                           const Spreads<8>& spreads,
                                                           const std::uint8_t* from,
                                                           std::uint8_t* to) {
    const Placing at = PlacingOf(block, spreads);
    const std::uint32_t* const lookup = block.lookup.data();
    const std::int32_t columns = block.columns;
    const std::ptrdiff_t stepBytes = std::ptrdiff_t{32} * block.scale;
    std::int32_t x = 0;
    for (; x + 8 <= columns; x += 8, to += stepBytes)
        store(at, to, LookUpEight(lookup, reorder(LoadEight(from + x))));
    return x;
}

// Sixteen pixels a step without a load a pixel: the lookup sits in sixteen registers, eight
// two-register permutes pick each index's entry among 32 of them, and the index's top three
// bits choose among the eight picks.
struct RegisterLookup {
    __m512i entries[16];
};

__attribute__((target("avx512f"), always_inline)) inline RegisterLookup LoadLookup(
    const PageLookup& lookup) {
    RegisterLookup loaded;
    for (int i = 0; i < 16; ++i) loaded.entries[i] = _mm512_loadu_si512(lookup.data() + 16 * i);
    return loaded;
}

__attribute__((target("avx512f"), always_inline)) inline __m512i LookUpSixteen(
    const RegisterLookup& lookup, const std::uint8_t* from) {
    // The zero-masked forms: GCC's plain ones warn of an undefined register they fill.
    const __m512i indices =
        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    __m512i picks[8];
    for (int k = 0; k < 8; ++k)
        picks[k] =
            _mm512_permutex2var_epi32(lookup.entries[2 * k], indices, lookup.entries[2 * k + 1]);
    const __mmask16 odd32 = _mm512_test_epi32_mask(indices, _mm512_set1_epi32(0x20));
    for (int k = 0; k < 4; ++k)
        picks[k] = _mm512_mask_blend_epi32(odd32, picks[2 * k], picks[2 * k + 1]);
    const __mmask16 odd64 = _mm512_test_epi32_mask(indices, _mm512_set1_epi32(0x40));
    for (int k = 0; k < 2; ++k)
        picks[k] = _mm512_mask_blend_epi32(odd64, picks[2 * k], picks[2 * k + 1]);
    const __mmask16 upper = _mm512_test_epi32_mask(indices, _mm512_set1_epi32(0x80));
    return _mm512_mask_blend_epi32(upper, picks[0], picks[1]);
}

// Sixteen pixels at `to`, their place in the block's first row: as they are at scale 1, above
// it spread by one permute a vector.
__attribute__((target("avx512f"), always_inline)) inline void StoreSixteen(const Placing& at,
                                                                           std::uint8_t* to,
                                                                           __m512i pixels) {
    if (at.scale == 1) {
        _mm512_storeu_si512(to, pixels);
        return;
    }
    for (std::int32_t k = 0; k < at.scale; ++k, to += 64) {
        const __m512i spread =
            _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_loadu_si512(at.picks + 16 * k), pixels);
        for (std::int32_t row = 0; row < at.rows; ++row)
            _mm512_storeu_si512(to + row * at.pitch, spread);
    }
}

// Sixteen pixels a step looked up in registers, from pixel x of the row on. Returns how many
// pixels of the row are then converted.
__attribute__((target("avx512f"))) std::int32_t ConvertSixteensFrom(const Block& block,
                                                                    const Spreads<16>& spreads,
                                                                    const std::uint8_t* from,
                                                                    std::uint8_t* to,
                                                                    std::int32_t x) {
    const RegisterLookup lookup = LoadLookup(block.lookup);
    const Placing at = PlacingOf(block, spreads);
    const std::int32_t columns = block.columns;
    for (; x + 16 <= columns; x += 16)
        StoreSixteen(at, to + 4 * x * at.scale, LookUpSixteen(lookup, from + x));
    return x;
}

__attribute__((target("avx512f"))) std::int32_t ConvertSixteens(const Block& block,
                                                                const Spreads<16>& spreads,
                                                                const std::uint8_t* from,
                                                                std::uint8_t* to) {
    return ConvertSixteensFrom(block, spreads, from, to, 0);
}

// The lookup split into planes of its entries' bytes or 16-bit halves, the lowest first, each
// plane's 256 values in the order of the indices: what the permute steps hold in registers.
template <typename Part>
struct Planes : Spreads<16> {
    static constexpr std::size_t kPlanes = sizeof(std::uint32_t) / sizeof(Part);
    explicit Planes(const Block& block) : Spreads<16>(block) {
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t plane = 0; plane < kPlanes; ++plane)
                parts[plane][i] = static_cast<Part>(block.lookup[i] >> (8 * sizeof(Part) * plane));
    }
    alignas(64) Part parts[kPlanes][256];
};

// Thirty-two pixels a step with word permutes (AVX-512BW): the low and the high halves of the
// lookup, each half's 256 values in eight registers. Four permutes over two registers and three
// blends on the indices' bits 6 and 7 look up one half of 32 pixels, and unpacks put each
// pixel's halves together: half the permutes a pixel of the sixteen-pixel step, and measured on
// AMD Zen 5 18 us a 640 x 480 page against its 33. At scale 1 only.
using WordPlanes = Planes<std::uint16_t>;

// One half of 32 pixels from its eight registers, the indices one a word; `odd64` and `upper`
// are their bits 6 and 7.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i LookUpHalf(
    const __m512i* table, __m512i indices, __mmask32 odd64, __mmask32 upper) {
    __m512i picks[4];
    for (int k = 0; k < 4; ++k)
        picks[k] = _mm512_permutex2var_epi16(table[2 * k], indices, table[2 * k + 1]);
    return _mm512_mask_blend_epi16(upper, _mm512_mask_blend_epi16(odd64, picks[0], picks[1]),
                                   _mm512_mask_blend_epi16(odd64, picks[2], picks[3]));
}

// The unpacks interleave within 128-bit lanes: lane L of the low one holds the pixels of words
// 8 L to 8 L + 3, of the high one those of 8 L + 4 to 8 L + 7. The indices go in with their
// groups of four crossed, group 2 L taking group L and 2 L + 1 group 4 + L, so that the two
// are pixels 0-15 and 16-31 in order.
__attribute__((target("avx512f,avx512bw,avx512vl"))) std::int32_t ConvertThirtyTwos(
    const Block& block, const WordPlanes& planes, const std::uint8_t* from, std::uint8_t* to) {
    __m512i table[16];
    for (std::size_t i = 0; i < 16; ++i)
        table[i] = _mm512_load_si512(planes.parts[i / 8] + 32 * (i % 8));
    const __m256i crossed = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const std::int32_t columns = block.columns;
    std::int32_t x = 0;
    for (; x + 32 <= columns; x += 32) {
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x)), crossed);
        // Bit 7 is each byte's sign, bit 6 its sign once doubled: masks without a test each.
        const __mmask32 upper = _mm256_movepi8_mask(bytes);
        const __mmask32 odd64 = _mm256_movepi8_mask(_mm256_add_epi8(bytes, bytes));
        const __m512i indices = _mm512_cvtepu8_epi16(bytes);
        const __m512i low = LookUpHalf(table, indices, odd64, upper);
        const __m512i high = LookUpHalf(table + 8, indices, odd64, upper);
        _mm512_storeu_si512(to + 4 * x, _mm512_unpacklo_epi16(low, high));
        _mm512_storeu_si512(to + 4 * x + 64, _mm512_unpackhi_epi16(low, high));
    }
    return ConvertSixteensFrom(block, planes, from, to, x);
}

// Sixty-four pixels a step with byte permutes (VBMI): the lookup's four bytes, each byte's 256
// values in four registers. Two permutes over two registers and a blend on the indices' top
// bits look up one byte of 64 pixels, and unpacks put each pixel's four bytes together: a third
// of the work a pixel of the sixteen-pixel step. At scale 1 only.
using BytePlanes = Planes<std::uint8_t>;

// The unpacks interleave within 128-bit lanes, so that vector v of their results holds, in lane
// L, the pixels of indices 16 L + 4 v to 16 L + 4 v + 3; the indices go in crossed so that
// vector v is pixels 16 v to 16 v + 15 in order.
constexpr std::array<std::uint8_t, 64> kCrossedIndices = [] {
    std::array<std::uint8_t, 64> crossed{};
    for (int lane = 0; lane < 4; ++lane)
        for (int v = 0; v < 4; ++v)
            for (int j = 0; j < 4; ++j)
                crossed[static_cast<std::size_t>(16 * lane + 4 * v + j)] =
                    static_cast<std::uint8_t>(16 * v + 4 * lane + j);
    return crossed;
}();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::int32_t ConvertSixtyFours(
    const Block& block, const BytePlanes& planes, const std::uint8_t* from, std::uint8_t* to) {
    __m512i table[16];
    for (std::size_t i = 0; i < 16; ++i)
        table[i] = _mm512_load_si512(planes.parts[i / 4] + 64 * (i % 4));
    const __m512i crossed = _mm512_loadu_si512(kCrossedIndices.data());
    const std::int32_t columns = block.columns;
    std::int32_t x = 0;
    for (; x + 64 <= columns; x += 64) {
        const __m512i indices =
            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, crossed, _mm512_loadu_si512(from + x));
        const __mmask64 upper = _mm512_movepi8_mask(indices);
        __m512i bytes[4];
        for (std::size_t plane = 0; plane < 4; ++plane)
            bytes[plane] = _mm512_mask_blend_epi8(
                upper, _mm512_permutex2var_epi8(table[4 * plane], indices, table[4 * plane + 1]),
                _mm512_permutex2var_epi8(table[4 * plane + 2], indices, table[4 * plane + 3]));
        const __m512i low01 = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
        const __m512i high01 = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
        const __m512i low23 = _mm512_unpacklo_epi8(bytes[2], bytes[3]);
        const __m512i high23 = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
        const __m512i pixels[4] = {
            _mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
            _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)};
        for (std::int32_t v = 0; v < 4; ++v) _mm512_storeu_si512(to + 4 * (x + 16 * v), pixels[v]);
    }
    return ConvertSixteensFrom(block, planes, from, to, x);
}

// A vector variant's rows: `steps` converts the whole steps of its pixels into the block's first
// `prepared.rows` rows, the plain loop the rest of its first row. `prepared` is what the steps
// need of the block (the spreads, and a lookup of their own), made once a block.
template <typename Prepared, auto steps>
void ConvertBlockInSteps(const Block& block) {
    const Prepared prepared(block);
    EachRow(block, [&](const std::uint8_t* from, std::uint8_t* to) {
        const std::int32_t done = steps(block, prepared, from, to);
        const auto doneBytes = static_cast<std::size_t>(done) * block.scale * 4;
        ConvertRowScaled(from + done, to + doneBytes, block.columns - done, block.scale,
                         block.lookup);
        return prepared.rows == block.scale ? doneBytes : 0;
    });
}

void ConvertBlockAvx2(const Block& block) {
    if (block.scale == 1)
        ConvertBlockInSteps<HalfInPairs, ConvertSixteensHalfInPairs>(block);
    else if (block.scale == 2)
        ConvertBlockInSteps<Spreads<8>, ConvertEights<HalvesCrossed, StoreDoubled>>(block);
    else if (block.scale <= kWidestSpread)
        ConvertBlockInSteps<Spreads<8>, ConvertEights<AsTheyCome, StoreSpread>>(block);
    else
        ConvertBlockPlain(block);
}

void ConvertBlockAvx512(const Block& block) {
    if (block.scale == 1)
        ConvertBlockInSteps<WordPlanes, ConvertThirtyTwos>(block);
    else if (block.scale <= kWidestSpread)
        ConvertBlockInSteps<Spreads<16>, ConvertSixteens>(block);
    else
        ConvertBlockPlain(block);
}

// Scaled up the stores bound both steps, and the sixteen-pixel one measured a little faster.
void ConvertBlockAvx512Vbmi(const Block& block) {
    if (block.scale == 1)
        ConvertBlockInSteps<BytePlanes, ConvertSixtyFours>(block);
    else
        ConvertBlockAvx512(block);
}
#endif

#if defined(__wasm_simd128__)
// Scaled up, the plain loops: the browser shows the page at its own size.
void ConvertBlockWasm(const Block& block) {
    if (block.scale > 1) {
        ConvertBlockPlain(block);
        return;
    }
    ConvertRowsWasm(block.from, block.fromPitch, block.to, block.toPitch, block.columns, block.rows,
                    block.lookup);
}
#endif

using ConvertBlock = void (*)(const Block&);

constexpr CpuVariants<ConvertBlock> kConvertBlock = {
    {CpuLevel::Plain, ConvertBlockPlain},
#if defined(__x86_64__)
    {CpuLevel::Avx2, ConvertBlockAvx2},
    {CpuLevel::Avx512, ConvertBlockAvx512},
    {CpuLevel::Avx512Vbmi, ConvertBlockAvx512Vbmi},
#endif
#if defined(__wasm_simd128__)
    {CpuLevel::Sse2, ConvertBlockWasm},
#endif
};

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

namespace {

// Unscaled rows that follow each other without a gap, in the page and in the target (a screen
// of the page's size), as one long row: a loop's end at every row cost some 7 % of the page.
Block Flattened(const Block& block) {
    const bool contiguous = block.scale == 1 && block.fromPitch == block.columns &&
                            block.toPitch == std::ptrdiff_t{4} * block.columns;
    // The row loops count a row's target bytes in 32 bits.
    constexpr std::int64_t kLongestRow = std::numeric_limits<std::int32_t>::max() / 4;
    if (!contiguous || block.rows <= 1 || std::int64_t{block.columns} * block.rows > kLongestRow)
        return block;
    Block flat = block;
    flat.columns = block.columns * block.rows;
    flat.rows = 1;
    return flat;
}

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height, ConvertBlock convertBlock) {
    const PagePlacement at = PlacePage(page.width, page.height, width, height);
    if (at.shrink > 1) {
        ConvertPageShrunk(page, lookup, pixels, pitch, at);
        return;
    }
    auto* const origin = static_cast<std::uint8_t*>(pixels) +
                         static_cast<std::ptrdiff_t>(at.top) * pitch +
                         static_cast<std::ptrdiff_t>(at.left) * 4;
    convertBlock(Flattened({page.pixels, page.pitch, origin, pitch,
                            Visible(page.width, width, at.left, at.scale),
                            Visible(page.height, height, at.top, at.scale), at.scale, lookup}));
}

}  // namespace

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height) {
    static const ConvertBlock chosen = kConvertBlock.Chosen();
    ConvertPage(page, lookup, pixels, pitch, width, height, chosen);
}

void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height, CpuLevel level) {
    ConvertPage(page, lookup, pixels, pitch, width, height, kConvertBlock.AtMost(level));
}

}  // namespace zenk
