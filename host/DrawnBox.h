// SPDX-License-Identifier: Zlib
#pragma once
// The error box that a host draws itself where the desktop has none to show. It knows nothing of
// any window: laid out for a canvas of a given size, it draws over a 32-bit 0x00RRGGBB buffer,
// centred, and is told the user's keys and pointer. A caption bar, a stop icon, the wrapped text
// and an OK button, all sized in units of the 640 x 480 picture's whole-number scale on the
// canvas, so the box keeps its size against the game's picture.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zenk {

// Short enough to read at a glance, long enough for a full path in two or three lines; fewer
// where the canvas is narrow.
inline constexpr std::size_t kBoxMaxColumns = 60;
// A character's advance and a line's height, in units of the scale.
inline constexpr std::int32_t kBoxAdvance = 6;
inline constexpr std::int32_t kBoxLineHeight = 11;

struct BoxRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    [[nodiscard]] bool Contains(std::int32_t px, std::int32_t py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// Where everything goes, in canvas pixels.
struct BoxLayout {
    std::int32_t scale = 1;
    BoxRect frame;    // the whole box
    BoxRect caption;  // the caption bar, across the top of the frame
    BoxRect icon;
    BoxRect text;             // the wrapped lines, one kBoxLineHeight * scale apart
    BoxRect ok;               // the button
    std::string captionText;  // cut to the bar's width
    std::vector<std::string> lines;
};

enum class BoxKey { Enter, Space, Escape, Other };

// The text in the built-in font (BoxFont.h): printable ASCII as itself, tabs as spaces, line
// breaks as breaks, every other character (one UTF-8 sequence, or one invalid byte) as '?'.
[[nodiscard]] std::string BoxCharacters(std::string_view utf8);
// Lines of at most `columns` characters (columns >= 1), wrapped at spaces, a word too long for
// a line broken; an empty text gives one empty line.
[[nodiscard]] std::vector<std::string> WrapBoxText(std::string_view text, std::size_t columns);
// A text with more lines than the canvas holds shows the first ones, the last ending in "...".
[[nodiscard]] BoxLayout LayOutBox(std::string_view caption, std::string_view text,
                                  std::int32_t width, std::int32_t height);

class DrawnBox {
public:
    DrawnBox(std::string_view caption, std::string_view text, std::int32_t width,
             std::int32_t height);

    [[nodiscard]] const BoxLayout& Layout() const { return layout_; }
    // Draws over a width x height canvas; pitch counts pixels. Nothing outside the frame changes.
    void Draw(std::uint32_t* pixels, std::int32_t pitch) const;

    // Each returns true when the input dismisses the box: Enter, Space, Escape, or a press and
    // a release both on OK.
    [[nodiscard]] static bool Dismisses(BoxKey key) { return key != BoxKey::Other; }
    bool PointerDown(std::int32_t x, std::int32_t y);
    bool PointerUp(std::int32_t x, std::int32_t y);

private:
    BoxLayout layout_;
    std::int32_t width_;
    std::int32_t height_;
    bool pressed_ = false;  // the pointer went down on OK
};

}  // namespace zenk
