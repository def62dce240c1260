// SPDX-License-Identifier: Zlib
#pragma once
// The drawn error box's font: one 5 x 8 bitmap glyph for each printable ASCII character.
//
// Rows 0 to 6 hold the letter, row 6 standing on the baseline; row 7 holds the descenders.
// Every other character is drawn as '?'.

#include <cstdint>

namespace zenk {

inline constexpr std::int32_t kGlyphWidth = 5;
inline constexpr std::int32_t kGlyphHeight = 8;

// Whether pixel (x, y) of c's glyph is set; false outside the glyph.
[[nodiscard]] bool GlyphPixel(char c, std::int32_t x, std::int32_t y);

// Whether the font has c's own glyph (printable ASCII).
[[nodiscard]] constexpr bool HasGlyph(char c) { return c >= ' ' && c <= '~'; }

}  // namespace zenk
