#include "display/Blit.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zenk {

void BlitOpaque(const BlitRows& rows) {
    const auto width = static_cast<std::size_t>(rows.width);
    if (rows.destinationPitch == rows.width && rows.sourcePitch == rows.width) {
        std::memcpy(rows.destination, rows.source, width * static_cast<std::size_t>(rows.height));
        return;
    }
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::memcpy(destination, source, width);
        destination += rows.destinationPitch;
        source += rows.sourcePitch;
    }
}

namespace {

// A byte is keyed when (b - low) mod 256 <= high - low: one unsigned compare covers the range.
inline void KeyedRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t width,
                     std::uint8_t low, std::uint8_t span) {
    std::int32_t x = 0;
#if defined(__SSE2__)
    const __m128i lows = _mm_set1_epi8(static_cast<char>(low));
    const __m128i spans = _mm_set1_epi8(static_cast<char>(span));
    for (; x + 16 <= width; x += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i offset = _mm_sub_epi8(s, lows);
        const __m128i keyed = _mm_cmpeq_epi8(_mm_min_epu8(offset, spans), offset);
        if (_mm_movemask_epi8(keyed) == 0xFFFF) continue;
        auto* d = reinterpret_cast<__m128i*>(destination + x);
        const __m128i old = _mm_loadu_si128(d);
        _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, s)));
    }
#endif
    for (; x < width; ++x) {
        const std::uint8_t b = source[x];
        if (static_cast<std::uint8_t>(b - low) > span) destination[x] = b;
    }
}

}  // namespace

void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high) {
    const auto span = static_cast<std::uint8_t>(high - low);
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        KeyedRow(destination, source, rows.width, low, span);
        destination += rows.destinationPitch;
        source += rows.sourcePitch;
    }
}

}  // namespace zenk
