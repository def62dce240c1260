// SPDX-License-Identifier: Zlib
#pragma once
// A sprite's life for the sprite fuzz target, as the target reads it and its seed maker writes
// it: which picture on which destination, then steps, each an operation with two values and a
// rectangle (all coordinates) that it uses as far as it needs them.

#include <cstdint>

#include "display/Rect.h"
#include "fuzz/FuzzBytes.h"

namespace zenk::fuzz {

inline constexpr std::int32_t kMaxDestinationSide = 200;
inline constexpr int kMaxSteps = 48;

enum class SpriteOp : std::uint8_t {
    Draw,
    Move,
    ClampTo,           // ClampToBounds(rect)
    ClampToOwnBounds,  // ClampToBounds(BoundsRect())
    SetMaxSpeeds,      // a, b
    SetSpeeds,         // a, b
    SetPosition,       // a, b
    SetClip,           // rect, folded into the destination
    SetBounds,         // rect
    SetVisible,        // a odd
    SetKey,            // a as the key, or NoColorKey when b is odd
    ClampOnLeave,      // a odd: the OnLeave handler clamps to the bounds, as the game's does
    Count,
};

struct SpriteSetup {
    std::uint8_t picture = 0;           // an index into the target's pictures
    std::int32_t destinationWidth = 1;  // 1 .. kMaxDestinationSide
    std::int32_t destinationHeight = 1;
    std::uint32_t pixelSeed = 0;
};

struct SpriteStep {
    SpriteOp op = SpriteOp::Draw;
    std::int32_t a = 0;
    std::int32_t b = 0;
    TRect rect;
};

inline SpriteSetup ReadSpriteSetup(ByteReader& in) {
    SpriteSetup s;
    s.picture = in.Byte();
    s.destinationWidth = in.InRange(1, kMaxDestinationSide);
    s.destinationHeight = in.InRange(1, kMaxDestinationSide);
    s.pixelSeed = in.Word();
    return s;
}

inline void WriteSpriteSetup(const SpriteSetup& s, ByteWriter& out) {
    out.Byte(s.picture);
    out.InRange(s.destinationWidth, 1);
    out.InRange(s.destinationHeight, 1);
    out.Word(s.pixelSeed);
}

inline SpriteStep ReadSpriteStep(ByteReader& in) {
    SpriteStep s;
    s.op = static_cast<SpriteOp>(in.Byte() % static_cast<std::uint8_t>(SpriteOp::Count));
    s.a = in.Coordinate();
    s.b = in.Coordinate();
    s.rect = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
    return s;
}

inline void WriteSpriteStep(const SpriteStep& s, ByteWriter& out) {
    out.Byte(static_cast<std::uint8_t>(s.op));
    for (const std::int32_t v : {s.a, s.b, s.rect.Left, s.rect.Top, s.rect.Right, s.rect.Bottom})
        out.Coordinate(v);
}

}  // namespace zenk::fuzz
