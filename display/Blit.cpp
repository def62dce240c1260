// SPDX-License-Identifier: Zlib
#include "display/Blit.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zenk {

// Copies the rectangle without a key. The two areas must not overlap, as memcpy requires, and the
// width must not be negative, since the cast would turn it into a huge size.
void BlitOpaque(const BlitRows& rows) {
    const auto width = static_cast<std::size_t>(rows.width);
    // With both pitches equal to the width the rows lie end to end, so one copy does it: 640 x 480
    // is a single run of 307200 bytes. Otherwise the bytes between the width and the pitch are not
    // part of the picture and must stay untouched.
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

// A byte is keyed when (b - low) mod 256 <= span, span = high - low: one unsigned compare
// covers the range.
struct Key {
    std::uint8_t low;
    std::uint8_t span;
};

// Source rows this far ahead are fetched while a row is drawn: a sprite's picture is often
// not in the cache when a frame draws thousands of them.
constexpr std::int32_t kRowsAhead = 8;

inline void FetchAhead(const BlitRows& rows, std::int32_t y) {
    // The bound keeps the address inside the source for the last rows. The prefetch is only a hint
    // and asks for the cache line at the row's start, not the whole row.
    if (y + kRowsAhead < rows.height)
        __builtin_prefetch(rows.source +
                           static_cast<std::ptrdiff_t>(y + kRowsAhead) * rows.sourcePitch);
}

// Draws the bytes from `from` up to but not including `to`. The vector loops use it for their
// tails, where an empty range does nothing.
inline void KeyedBytes(std::uint8_t* destination, const std::uint8_t* source, std::int32_t from,
                       std::int32_t to, Key key) {
    for (std::int32_t x = from; x < to; ++x) {
        const std::uint8_t b = source[x];
        // The subtraction is done in int, so the cast is what makes it wrap. With low 10 and span
        // 2, byte 11 gives 1 and is keyed; byte 9 gives 255 and is drawn, where an uncast -1 would
        // count as keyed.
        if (static_cast<std::uint8_t>(b - key.low) > key.span) destination[x] = b;
    }
}

// The loops below walk the rows alike: fetch ahead, draw the row, step both pointers.
inline void NextRow(const BlitRows& rows, std::int32_t y, std::uint8_t*& destination,
                    const std::uint8_t*& source) {
    // The loops pass y++, so y is the row just drawn and y + 1 the one coming up: after row 0, row
    // 9 is fetched.
    FetchAhead(rows, y + 1);
    destination += rows.destinationPitch;
    source += rows.sourcePitch;
}

// The byte-by-byte form of the rule. Any variant may be the one picked, so all of them must leave
// the same pixels as this.
void KeyedRowsPlain(const BlitRows& rows, Key key) {
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; NextRow(rows, y++, destination, source))
        KeyedBytes(destination, source, 0, rows.width, key);
}

#if defined(__x86_64__)

// 16 bytes: the keyed ones keep the destination's byte.
inline void KeyedSixteen(std::uint8_t* destination, const std::uint8_t* source, __m128i lows,
                         __m128i spans) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i offset = _mm_sub_epi8(s, lows);
    // SSE2 has no unsigned byte comparison for order, but min(offset, span) equals offset exactly
    // when offset <= span. With span 2, offset 1 gives all ones (keyed) and offset 255 gives zero
    // (drawn).
    const __m128i keyed = _mm_cmpeq_epi8(_mm_min_epu8(offset, spans), offset);
    auto* d = reinterpret_cast<__m128i*>(destination);
    const __m128i old = _mm_loadu_si128(d);
    // All 16 bytes are stored; the keyed ones get back the value just read from the destination.
    _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, s)));
}

void KeyedRowsSse2(const BlitRows& rows, Key key) {
    const __m128i lows = _mm_set1_epi8(static_cast<char>(key.low));
    const __m128i spans = _mm_set1_epi8(static_cast<char>(key.span));
    // The width rounded down to a multiple of 16: for 70 the vectors cover 64 bytes and KeyedBytes
    // the last 6.
    const std::int32_t vectors = rows.width & ~15;
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; NextRow(rows, y++, destination, source)) {
        for (std::int32_t x = 0; x < vectors; x += 16)
            KeyedSixteen(destination + x, source + x, lows, spans);
        KeyedBytes(destination, source, vectors, rows.width, key);
    }
}

// 32 bytes a step, blended with the destination in one store; a 16-byte step and bytes finish
// the row.
__attribute__((target("avx2"))) void KeyedRowsAvx2(const BlitRows& rows, Key key) {
    const __m256i lows = _mm256_set1_epi8(static_cast<char>(key.low));
    const __m256i spans = _mm256_set1_epi8(static_cast<char>(key.span));
    // For a width of 60, wide is 32 and vectors 48: one 32-byte step, one 16-byte step at 32, then
    // bytes 48 to 59.
    const std::int32_t wide = rows.width & ~31;
    const std::int32_t vectors = rows.width & ~15;
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; NextRow(rows, y++, destination, source)) {
        for (std::int32_t x = 0; x < wide; x += 32) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
            const __m256i offset = _mm256_sub_epi8(s, lows);
            const __m256i keyed = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, spans), offset);
            auto* d = reinterpret_cast<__m256i*>(destination + x);
            // The blend takes its second operand where the mask is set, so keyed bytes come from
            // the destination.
            _mm256_storeu_si256(d, _mm256_blendv_epi8(s, _mm256_loadu_si256(d), keyed));
        }
        // The two differ by 0 or 16, so a single 16-byte step is enough.
        if (wide < vectors)
            KeyedSixteen(destination + wide, source + wide, _mm256_castsi256_si128(lows),
                         _mm256_castsi256_si128(spans));
        KeyedBytes(destination, source, vectors, rows.width, key);
    }
}

// Masked stores write only the drawn bytes and masked loads read only the row's, so the
// destination is never read and the end of a row needs no narrower step.
__attribute__((target("avx512bw,avx512vl"))) void KeyedRowsAvx512(const BlitRows& rows, Key key) {
    const __m256i lows = _mm256_set1_epi8(static_cast<char>(key.low));
    const __m256i spans = _mm256_set1_epi8(static_cast<char>(key.span));
    const std::int32_t wide = rows.width & ~31;
    // One bit for each byte left after the 32-byte steps: width 70 leaves 6, giving 63, the low
    // six bits. A multiple of 32 gives 0 and the tail is skipped.
    const auto last = static_cast<__mmask32>((std::uint64_t{1} << (rows.width & 31)) - 1);
    std::uint8_t* destination = rows.destination;
    const std::uint8_t* source = rows.source;
    for (std::int32_t y = 0; y < rows.height; NextRow(rows, y++, destination, source)) {
        for (std::int32_t x = 0; x < wide; x += 32) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
            // The mask has the opposite sense to `keyed` above: a set bit means the byte is drawn.
            const __mmask32 drawn = _mm256_cmpgt_epu8_mask(_mm256_sub_epi8(s, lows), spans);
            _mm256_mask_storeu_epi8(destination + x, drawn, s);
        }
        if (last != 0) {
            const __m256i s = _mm256_maskz_loadu_epi8(last, source + wide);
            // The compare must be masked too. Bytes past the row load as zero, and with low 10 and
            // span 0 they would give 246, count as drawn and be written beyond the row's end.
            const __mmask32 drawn =
                _mm256_mask_cmpgt_epu8_mask(last, _mm256_sub_epi8(s, lows), spans);
            _mm256_mask_storeu_epi8(destination + wide, drawn, s);
        }
    }
}

#endif

using KeyedRows = void (*)(const BlitRows&, Key);

// Each variant uses instructions that its level promises, so it may run only on a processor that
// has them.
constexpr CpuVariants<KeyedRows> kKeyedRows = {
    {CpuLevel::Plain, KeyedRowsPlain},
#if defined(__x86_64__)
    {CpuLevel::Sse2, KeyedRowsSse2},
    {CpuLevel::Avx2, KeyedRowsAvx2},
    {CpuLevel::Avx512, KeyedRowsAvx512},
#endif
};

// Equal ends give span 0, a single keyed value. If high is below low the span wraps: 10 and 5 give
// 251, which keys 10 to 255 and 0 to 5.
constexpr Key KeyOf(std::uint8_t low, std::uint8_t high) {
    return {low, static_cast<std::uint8_t>(high - low)};
}

}  // namespace

void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high) {
    // Looked up at the first call and kept for the rest of the run, so later calls pay only for
    // the indirect call.
    static const KeyedRows chosen = kKeyedRows.Chosen();
    chosen(rows, KeyOf(low, high));
}

// Looks the variant up on every call, with `level` as the ceiling, and leaves the choice kept by
// the other overload alone.
void BlitKeyed(const BlitRows& rows, std::uint8_t low, std::uint8_t high, CpuLevel level) {
    kKeyedRows.AtMost(level)(rows, KeyOf(low, high));
}

}  // namespace zenk
