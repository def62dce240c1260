// SPDX-License-Identifier: Zlib
// libFuzzer target for the blitter, checked against a model of every byte: the row loops on
// guarded buffers, and BltFast on surfaces.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "display/Blit.h"
#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "fuzz/BlitCase.h"
#include "fuzz/FuzzDisplay.h"

namespace {

using zenk::fuzz::BlitCase;
using zenk::fuzz::Pixels;
using Surface = zenk::Ref<zenk::IDirectDrawSurface>;

constexpr std::size_t kGuard = 64;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// Whether a blit with keying on [low, high] skips the source byte.
bool Skipped(std::uint8_t b, bool keyRange, std::uint32_t low, std::uint32_t high) {
    return keyRange && b >= low && b <= high;
}

// ---- rows ----

std::size_t RowsBytes(std::int32_t width, std::int32_t height, std::int32_t pitch) {
    return static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(pitch) +
           static_cast<std::size_t>(width);
}

// BlitOpaque or BlitKeyed (every keyed path the processor has) on buffers with guard zones
// before and after the rows and padding between them; the source has no slack, so any read past
// it is the address sanitizer's. Afterwards every destination byte must be the model's (the
// guards and the padding unchanged) and the source untouched.
void FuzzRows(const BlitCase& c) {
    const std::int32_t width = c.sourceWidth;
    const std::int32_t height = c.sourceHeight;
    const std::int32_t destinationPitch = width + c.destinationPadding;
    const std::int32_t sourcePitch = width + c.sourcePadding;
    std::vector<std::uint8_t> destination(kGuard + RowsBytes(width, height, destinationPitch) +
                                          kGuard);
    std::vector<std::uint8_t> source(RowsBytes(width, height, sourcePitch));
    zenk::fuzz::FillPixels(destination, c.pixelSeed ^ 0x9E3779B9u);
    zenk::fuzz::FillPixels(source, c.pixelSeed);
    const auto low = static_cast<std::uint8_t>(c.keyLow);
    const auto high = static_cast<std::uint8_t>(c.keyHigh);
    // The blitter's caller never asks for an inverted range.
    const bool keyed = c.keyed && low <= high;

    std::vector<std::uint8_t> expected = destination;
    const std::vector<std::uint8_t> sourceBefore = source;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t b = source[static_cast<std::size_t>(y) * sourcePitch + x];
            if (!Skipped(b, keyed, low, high))
                expected[kGuard + static_cast<std::size_t>(y) * destinationPitch + x] = b;
        }

    // Every keyed path this processor has, each on the same destination as it was.
    auto blit = [&](auto&& body) {
        std::vector<std::uint8_t> target = destination;
        body(zenk::BlitRows{target.data() + kGuard, destinationPitch, source.data(), sourcePitch,
                            width, height});
        Check(target == expected);
        Check(source == sourceBefore);
    };
    if (!keyed) {
        blit([](const zenk::BlitRows& rows) { zenk::BlitOpaque(rows); });
        return;
    }
    blit([&](const zenk::BlitRows& rows) { zenk::BlitKeyed(rows, low, high); });
    for (const zenk::CpuLevel level : zenk::kEveryCpuLevel)
        if (zenk::CpuLevelAvailable(level))
            blit([&](const zenk::BlitRows& rows) { zenk::BlitKeyed(rows, low, high, level); });
}

// ---- surfaces ----

Surface SeededSurface(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Surface surface = zenk::fuzz::MakeSurface(width, height);
    zenk::fuzz::FillPixels(
        {surface->Bits(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height)},
        seed);
    return surface;
}

// The result BltFast must give, and the destination it must leave.
zenk::HRESULT Model(const BlitCase& c, const zenk::IDirectDrawSurface& destination,
                    const zenk::IDirectDrawSurface& from, std::vector<std::uint8_t>& pixels) {
    if ((c.flags & ~(zenk::DDBLTFAST_SRCCOLORKEY | zenk::DDBLTFAST_WAIT)) != 0)
        return zenk::DDERR_INVALIDPARAMS;
    const zenk::TRect r = c.wholeSource ? zenk::TRect{0, 0, from.Width(), from.Height()} : c.source;
    const std::int64_t w = std::int64_t{r.Right} - r.Left;
    const std::int64_t h = std::int64_t{r.Bottom} - r.Top;
    if (r.Left < 0 || r.Top < 0 || w <= 0 || h <= 0 || r.Right > from.Width() ||
        r.Bottom > from.Height() || c.x < 0 || c.y < 0 || c.x + w > destination.Width() ||
        c.y + h > destination.Height())
        return zenk::DDERR_INVALIDRECT;
    const bool keyFlag = (c.flags & zenk::DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyFlag && !c.keyed) return zenk::DDERR_NOCOLORKEY;
    const std::uint32_t high = std::min<std::uint32_t>(c.keyHigh, 255);
    const bool keyRange = keyFlag && c.keyLow <= high;
    const std::vector<std::uint8_t> source = Pixels(from);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t b =
                source[static_cast<std::size_t>((r.Top + y) * from.Pitch() + r.Left + x)];
            if (!Skipped(b, keyRange, c.keyLow, high))
                pixels[static_cast<std::size_t>((c.y + y) * destination.Pitch() + c.x + x)] = b;
        }
    return zenk::DD_OK;
}

// BltFast with any rectangle, position and flags, onto a shadow-copied destination: the result
// code, every destination pixel and the source must be what the model says. A refused blit
// changes nothing; a blit within one surface reads the rectangle as it was.
void FuzzBltFast(const BlitCase& c) {
    const Surface destination =
        SeededSurface(c.destinationWidth, c.destinationHeight, c.pixelSeed ^ 0x9E3779B9u);
    const Surface from =
        c.sameSurface ? destination : SeededSurface(c.sourceWidth, c.sourceHeight, c.pixelSeed);
    if (c.keyed) {
        const zenk::DDCOLORKEY key{c.keyLow, c.keyHigh};
        Check(from->SetColorKey(zenk::DDCKEY_SRCBLT, &key) == zenk::DD_OK);
    }
    const std::vector<std::uint8_t> sourceBefore = Pixels(*from);
    std::vector<std::uint8_t> expected = Pixels(*destination);
    const zenk::HRESULT result = Model(c, *destination, *from, expected);

    Check(destination->BltFast(c.x, c.y, from.Get(), c.wholeSource ? nullptr : &c.source,
                               c.flags) == result);
    Check(Pixels(*destination) == expected);
    if (!c.sameSurface) Check(Pixels(*from) == sourceBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zenk::fuzz::ByteReader in({data, size});
    const BlitCase c = zenk::fuzz::ReadBlitCase(in);
    if (c.onSurfaces) {
        FuzzBltFast(c);
    } else {
        FuzzRows(c);
    }
    return 0;
}
