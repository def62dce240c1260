// SPDX-License-Identifier: Zlib
#include "host/PageConvertWasm.h"

#include <wasm_simd128.h>

#include <array>
#include <cstring>
#include <memory>

namespace zenk {

namespace {

// Both pixels of every pair of indices, found by the pair's two bytes read as one 16-bit
// number: two pixels a 16-bit load and a 64-bit load. Through the lookup itself each pixel costs
// an index load, a table load and a lane insertion; V8 made that three instructions a pixel,
// without bounds checks or spills, and the game's page still took 58 us (the insertions alone,
// without the indices, 50 us) against 33 us here; a page of random indices, whose pairs miss
// the cache more, 47 us. The table is 512 KB, made again only when the lookup changes, in
// some 8 us.
class PairTable {
public:
    const std::uint64_t* For(const PageLookup& lookup) {
        if (!pairs_ || lookup != lookup_) Fill(lookup);
        return pairs_->data();
    }

private:
    using Pairs = std::array<std::uint64_t, 256 * 256>;

    void Fill(const PageLookup& lookup) {
        if (!pairs_) pairs_ = std::make_unique<Pairs>();
        lookup_ = lookup;
        std::uint64_t* to = pairs_->data();
        for (const std::uint32_t second : lookup) {
            const std::uint64_t high = std::uint64_t{second} << 32;
            for (const std::uint32_t first : lookup) *to++ = first | high;
        }
    }

    PageLookup lookup_{};           // the one pairs_ was made from
    std::unique_ptr<Pairs> pairs_;  // made at the first use
};

// The pair at `from` as its entry in the table: the first index in the low byte, as the
// table's order has it.
inline const std::uint64_t* PairAt(const std::uint64_t* pairs, const std::uint8_t* from) {
    std::uint16_t two = 0;
    std::memcpy(&two, from, sizeof two);
    return pairs + two;
}

// Sixteen pixels a step, four a store; measured against eight and thirty-two.
void ConvertRow(const std::uint8_t* from, std::uint8_t* to, std::int32_t count,
                const std::uint64_t* pairs, const PageLookup& lookup) {
    constexpr std::int32_t kStep = 16;
    const std::uint8_t* const end = from + count / kStep * kStep;
    for (; from != end; from += kStep, to += 4 * kStep) {
        for (std::int32_t k = 0; k < kStep; k += 4) {
            const v128_t four = wasm_v128_load64_lane(
                PairAt(pairs, from + k + 2), wasm_v128_load64_zero(PairAt(pairs, from + k)), 1);
            wasm_v128_store(to + 4 * k, four);
        }
    }
    for (std::int32_t x = 0; x < count % kStep; ++x)
        std::memcpy(to + 4 * x, &lookup[from[x]], sizeof(std::uint32_t));
}

}  // namespace

void ConvertRowsWasm(const std::uint8_t* from, std::ptrdiff_t fromPitch, std::uint8_t* to,
                     std::ptrdiff_t toPitch, std::int32_t columns, std::int32_t rows,
                     const PageLookup& lookup) {
    static PairTable table;
    const std::uint64_t* const pairs = table.For(lookup);
    for (std::int32_t y = 0; y < rows; ++y, from += fromPitch, to += toPitch)
        ConvertRow(from, to, columns, pairs, lookup);
}

}  // namespace zenk
