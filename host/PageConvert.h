// SPDX-License-Identifier: Zlib
#pragma once
// The page as a screen takes it: every 8-bit index of the page through a 256-entry lookup of
// 32-bit screen pixels, in whatever format the screen has. A screen larger than the page shows
// it scaled up by the largest whole factor that fits, each page pixel a square block, centred;
// a screen smaller on either axis shows the whole page scaled down by the smallest whole factor
// at which it fits, centred: each screen pixel is the page pixel at the top-left of its block
// (point sampling: exact colours of the palette, and no mixing in a format only the screen
// knows). The conversion that hosts show pages with, and that the benchmarks measure.

#include <array>
#include <cstdint>

#include "host/Cpu.h"
#include "host/Page.h"

namespace zenk {

// The screen pixel for each page index.
using PageLookup = std::array<std::uint32_t, 256>;

// The lookup for opaque ARGB8888 pixels (0xFFRRGGBB).
[[nodiscard]] PageLookup ArgbLookup(const PaletteRgb& palette);

// A target's lookup, made again only when the palette changes: palettes change rarely, and the
// present compares 1 KB where mapping costs 256 conversions into the target's format. The first
// call maps whatever palette it gets, all zeros too.
class PageLookupCache {
public:
    // The lookup for `palette`, made by `map` (a PageLookup from a PaletteRgb, in the target's
    // pixel format) where the palette differs from the one last mapped, or after Forget.
    template <typename Map>
    const PageLookup& For(const PaletteRgb& palette, const Map& map) {
        if (!mapped_ || palette != palette_) {
            palette_ = palette;
            lookup_ = map(palette_);
            mapped_ = true;
        }
        return lookup_;
    }
    // The target's pixel format may have changed: the next For maps again.
    void Forget() { mapped_ = false; }

private:
    bool mapped_ = false;   // whether lookup_ holds palette_
    PaletteRgb palette_{};  // the one the lookup maps
    PageLookup lookup_{};
};

// Where a page lands on a screen: each page pixel becomes a scale x scale block, or each
// shrink x shrink block of page pixels one screen pixel (at most one of the two is above 1);
// the picture's top-left corner is at (left, top).
struct PagePlacement {
    std::int32_t scale = 1;
    std::int32_t shrink = 1;
    std::int32_t left = 0;
    std::int32_t top = 0;
};

// scale = max(1, min(width / page width, height / page height)) where the page fits;
// otherwise shrink = max(ceil(page width / width), ceil(page height / height)), the picture
// then being ceil(page width / shrink) x ceil(page height / shrink). A screen without pixels
// places nothing.
[[nodiscard]] PagePlacement PlacePage(std::int32_t pageWidth, std::int32_t pageHeight,
                                      std::int32_t width, std::int32_t height);

// Draws the page into the 32-bit target of `width` x `height` pixels, `pitch` bytes a row (at
// least 4 * width; rows need no alignment), where PlacePage puts it. Pixels outside the
// picture are left as they were, so borders cleared once stay cleared.
void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height);

// The conversion comes in four variants (host/Cpu.h), all giving the same pixels. Plain: two
// pixels a store through 64-bit tables, and scaled up one store a pixel of the block's first
// row. AVX2: at scale 1 sixteen pixels a step, eight of them inserted into a vector from the
// lookup and eight made as pairs through the plain tables; scaled up eight a step, inserted,
// doubled by unpacks at scale 2 and above it spread by permutes. AVX-512: at scale 1 thirty-two
// pixels a step through word permutes, the low and the high halves of the lookup held in
// registers; scaled up sixteen a step with the lookup held in registers, spread by permutes.
// AVX-512 VBMI: at scale 1 sixty-four pixels a step through byte permutes, scaled up the AVX-512
// one. Scaled down, or above scale 8, every variant is the plain one. ConvertPage takes the
// variant of the chosen level; the others stay callable so that each can be checked.
// WebAssembly's variant, at its Sse2 level: at scale 1 two pixels a load through a table of
// pixel pairs (host/PageConvertWasm.h), scaled up the plain one.
void ConvertPage(const Page& page, const PageLookup& lookup, void* pixels, std::int32_t pitch,
                 std::int32_t width, std::int32_t height, CpuLevel level);

}  // namespace zenk
