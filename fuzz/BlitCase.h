// SPDX-License-Identifier: Zlib
#pragma once
// One blit for the blitter's fuzz target, as the target reads it and its seed maker writes it.
//
// On surfaces it is a BltFast from a source surface (or the destination itself) of a source
// rectangle to (x, y); otherwise the same sizes make the inner loops' rows: the source's size
// is the rows' width and height, and each pitch is its width plus a padding.

#include <cstdint>

#include "display/Rect.h"
#include "fuzz/FuzzBytes.h"

namespace zenk::fuzz {

inline constexpr std::int32_t kMaxBlitSide = 160;
inline constexpr std::int32_t kMaxPadding = 48;

struct BlitCase {
    bool onSurfaces = true;             // BltFast; else BlitOpaque or BlitKeyed on guarded buffers
    std::int32_t destinationWidth = 1;  // 1 .. kMaxBlitSide, as are the other sides
    std::int32_t destinationHeight = 1;
    std::int32_t sourceWidth = 1;
    std::int32_t sourceHeight = 1;
    bool sameSurface = false;  // BltFast within the destination
    bool wholeSource = false;  // BltFast with no rectangle
    TRect source;              // coordinates
    std::int32_t x = 0;        // coordinates
    std::int32_t y = 0;
    std::uint32_t flags = 0;  // below 0x80 as one byte, else a whole word
    bool keyed = false;       // the source carries a colour key; the rows are keyed
    std::uint32_t keyLow = 0;
    std::uint32_t keyHigh = 0;
    std::int32_t destinationPadding = 0;  // 0 .. kMaxPadding - 1
    std::int32_t sourcePadding = 0;
    std::uint32_t pixelSeed = 0;  // the pixels' generator; its low byte bounds their values
};

inline BlitCase ReadBlitCase(ByteReader& in) {
    BlitCase c;
    c.onSurfaces = in.Bool();
    c.destinationWidth = in.InRange(1, kMaxBlitSide);
    c.destinationHeight = in.InRange(1, kMaxBlitSide);
    c.sourceWidth = in.InRange(1, kMaxBlitSide);
    c.sourceHeight = in.InRange(1, kMaxBlitSide);
    c.sameSurface = in.Bool();
    c.wholeSource = in.Bool();
    c.source = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
    c.x = in.Coordinate();
    c.y = in.Coordinate();
    const std::uint8_t flags = in.Byte();
    c.flags = flags < 0x80 ? flags : in.Word();
    c.keyed = in.Bool();
    c.keyLow = in.Word();
    c.keyHigh = in.Word();
    c.destinationPadding = in.InRange(0, kMaxPadding);
    c.sourcePadding = in.InRange(0, kMaxPadding);
    c.pixelSeed = in.Word();
    return c;
}

inline void WriteBlitCase(const BlitCase& c, ByteWriter& out) {
    out.Bool(c.onSurfaces);
    out.InRange(c.destinationWidth, 1);
    out.InRange(c.destinationHeight, 1);
    out.InRange(c.sourceWidth, 1);
    out.InRange(c.sourceHeight, 1);
    out.Bool(c.sameSurface);
    out.Bool(c.wholeSource);
    for (const std::int32_t v : {c.source.Left, c.source.Top, c.source.Right, c.source.Bottom})
        out.Coordinate(v);
    out.Coordinate(c.x);
    out.Coordinate(c.y);
    if (c.flags < 0x80) {
        out.Byte(static_cast<std::uint8_t>(c.flags));
    } else {
        out.Byte(0x80);
        out.Word(c.flags);
    }
    out.Bool(c.keyed);
    out.Word(c.keyLow);
    out.Word(c.keyHigh);
    out.InRange(c.destinationPadding, 0);
    out.InRange(c.sourcePadding, 0);
    out.Word(c.pixelSeed);
}

}  // namespace zenk::fuzz
