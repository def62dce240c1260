// SPDX-License-Identifier: Zlib
#pragma once
// The page conversion at scale 1 in WebAssembly, the browser's only scale (its canvas has
// the page's size): ConvertPage (host/PageConvert.h) runs it at the Sse2 level, which stands for
// WebAssembly's 128-bit SIMD there. Built for Emscripten only. It keeps a 512 KB table of the
// pixels of every pair of indices for the last lookup it was given, made again when the lookup
// differs; the web build has one thread.

#include <cstddef>
#include <cstdint>

#include "host/PageConvert.h"

namespace zenk {

// `rows` rows of `columns` indices, `fromPitch` bytes apart from `from` on, as 32-bit pixels
// through `lookup` into rows `toPitch` bytes apart from `to` on. Either may start at any byte.
void ConvertRowsWasm(const std::uint8_t* from, std::ptrdiff_t fromPitch, std::uint8_t* to,
                     std::ptrdiff_t toPitch, std::int32_t columns, std::int32_t rows,
                     const PageLookup& lookup);

}  // namespace zenk
