// SPDX-License-Identifier: Zlib
#include "platform/Halftone.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "display/Palette.h"
#include "host/Cpu.h"

namespace zenk {

namespace {

// Each channel goes onto the cube's levels: a value v at a position with threshold t (in
// 0..50) goes to level (v + t) / 51, so that the levels around a flat area average back to v.
// The division is one multiply-high, which the vector path shares.
constexpr int kLevelStep = 255 / (kCubeLevels - 1);
constexpr int kLevelMultiplier = 65536 / kLevelStep + 1;

constexpr int Level(int biased) { return biased * kLevelMultiplier >> 16; }

constexpr bool LevelIsExact() {
    for (int biased = 0; biased < 256 + kLevelStep; ++biased)
        if (Level(biased) != biased / kLevelStep) return false;
    return true;
}
static_assert(LevelIsExact());

constexpr int BayerRank(int x, int y) {
    int rank = 0;
    for (int bit = 0; bit < 3; ++bit) rank = rank << 2 | ((x ^ y) >> bit & 1) << 1 | (y >> bit & 1);
    return rank;
}

using ThresholdRow = std::array<std::int16_t, 8>;

constexpr std::array<ThresholdRow, 8> MakeThresholds() {
    std::array<ThresholdRow, 8> thresholds{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            thresholds[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                static_cast<std::int16_t>((2 * BayerRank(x, y) + 1) * kLevelStep / 128);
    return thresholds;
}

constexpr std::array<ThresholdRow, 8> kThresholds = MakeThresholds();

void HalftonePixels(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x,
                    const ThresholdRow& thresholds, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, bgrx += 4) {
        const int t = thresholds[static_cast<std::size_t>((x + i) & 7)];
        target[i] = CubeIndex(Level(bgrx[2] + t), Level(bgrx[1] + t), Level(bgrx[0] + t));
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time, the rest one by one: each pair of pixels spread to 16-bit lanes, biased
// by its thresholds, divided into levels, weighted 1, 6, 36 (blue, green, red) and summed.
void HalftoneRowSse2(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x,
                     const ThresholdRow& thresholds, std::int64_t count) {
    // The thresholds of the pixel pairs (2k, 2k + 1) of a group, each over its four lanes.
    __m128i pairThresholds[4];
    for (int k = 0; k < 4; ++k) {
        const std::int16_t first = thresholds[static_cast<std::size_t>((x + 2 * k) & 7)];
        const std::int16_t second = thresholds[static_cast<std::size_t>((x + 2 * k + 1) & 7)];
        pairThresholds[k] =
            _mm_set_epi16(second, second, second, second, first, first, first, first);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(kLevelMultiplier));
    const __m128i weights = _mm_set_epi16(0, 36, 6, 1, 0, 36, 6, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i cubeFirst = _mm_set1_epi8(static_cast<char>(kCubeFirst));
    std::int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i sums[4];  // four pixels' cube offsets each, 32 bits a pixel
        for (int q = 0; q < 4; ++q) {
            const __m128i pixels =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgrx + (i + 4 * q) * 4));
            __m128i low = _mm_unpacklo_epi8(pixels, zero);
            __m128i high = _mm_unpackhi_epi8(pixels, zero);
            low = _mm_mulhi_epu16(_mm_add_epi16(low, pairThresholds[(2 * q) & 3]), multiplier);
            high =
                _mm_mulhi_epu16(_mm_add_epi16(high, pairThresholds[(2 * q + 1) & 3]), multiplier);
            sums[q] = _mm_madd_epi16(
                _mm_packs_epi32(_mm_madd_epi16(low, weights), _mm_madd_epi16(high, weights)), ones);
        }
        const __m128i indices =
            _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi8(indices, cubeFirst));
    }
    HalftonePixels(bgrx + i * 4, target + i, x + i, thresholds, count - i);
}
#endif

using HalftoneRows = void (*)(const std::uint8_t*, std::uint8_t*, std::int64_t, const ThresholdRow&,
                              std::int64_t);

constexpr CpuVariants<HalftoneRows> kHalftoneRows = {
    {CpuLevel::Plain, HalftonePixels},
#if defined(__x86_64__)
    {CpuLevel::Sse2, HalftoneRowSse2},
#endif
};

}  // namespace

void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count) {
    static const HalftoneRows chosen = kHalftoneRows.Chosen();
    chosen(bgrx, target, x, kThresholds[static_cast<std::size_t>(y & 7)], count);
}

void HalftoneRow(const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x, std::int64_t y,
                 std::int64_t count, CpuLevel level) {
    kHalftoneRows.AtMost(level)(bgrx, target, x, kThresholds[static_cast<std::size_t>(y & 7)],
                                count);
}

}  // namespace zenk
