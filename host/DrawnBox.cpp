// SPDX-License-Identifier: Zlib
#include "host/DrawnBox.h"

#include <algorithm>
#include <cstdlib>

#include "host/BoxFont.h"

namespace zenk {

namespace {

// In units of the scale.
constexpr std::int32_t kPictureWidth = 640;
constexpr std::int32_t kPictureHeight = 480;
constexpr std::int32_t kMargin = 8;  // kept free around the box on a small canvas
constexpr std::int32_t kPadding = 10;
constexpr std::int32_t kCaptionHeight = kBoxLineHeight + 6;
constexpr std::int32_t kIconSize = 24;
constexpr std::int32_t kMinWidth = 200;
constexpr std::int32_t kButtonWidth = 64;
constexpr std::int32_t kButtonHeight = 21;
// (11 - 8) / 2 rounds down to 1, so a glyph has one free row above it and two below.
constexpr std::int32_t kTextTop = (kBoxLineHeight - kGlyphHeight) / 2;  // a glyph within its line

constexpr std::uint32_t kFace = 0xD4D0C8;
constexpr std::uint32_t kShadow = 0x404040;
constexpr std::uint32_t kCaptionBar = 0x0A246A;
constexpr std::uint32_t kCaptionInk = 0xFFFFFF;
constexpr std::uint32_t kInk = 0x000000;
constexpr std::uint32_t kStopRed = 0xC00000;
constexpr std::uint32_t kStopCross = 0xFFFFFF;

constexpr char kEllipsis[] = "...";

// The width in units of the scale, including the one-unit gap after the last character.
std::int32_t Columns(std::size_t characters) {
    return static_cast<std::int32_t>(characters) * kBoxAdvance;
}

// The length of the UTF-8 sequence that starts with lead, or 0 when lead starts none.
std::size_t SequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // they count as invalid, like a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Greedy, word by word; a word longer than a line fills lines of its own.
void WrapParagraph(std::string_view paragraph, std::size_t columns,
                   std::vector<std::string>& lines) {
    std::string line;
    std::size_t start = 0;
    while (start <= paragraph.size()) {
        // After the last word find gives npos, which min turns into the size; start then becomes
        // size + 1 and ends the loop.
        const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
        std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;
        // Leading, trailing and repeated spaces give empty words, so they vanish and a line never
        // starts with a space.
        if (word.empty()) continue;
        // The 1 is the joining space: with 10 columns, words of 5 and 4 characters share a line,
        // since 5 + 1 + 4 = 10.
        if (!line.empty() && line.size() + 1 + word.size() <= columns) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        // A word of 25 characters at 10 columns gives 10, 10 and a rest of 5, which following
        // words may join. Columns must be at least 1, or the word would never shrink.
        while (word.size() > columns) {
            lines.emplace_back(word.substr(0, columns));
            word.remove_prefix(columns);
        }
        line = word;
    }
    // Pushed even when empty, so a blank line in the text stays a blank line in the box.
    lines.push_back(std::move(line));
}

// maxLines must be at least 1, because the last line kept is the one that takes the ellipsis.
void CutToFit(std::vector<std::string>& lines, std::size_t maxLines, std::size_t columns) {
    if (lines.size() <= maxLines) return;
    lines.resize(maxLines);
    std::string& last = lines.back();
    // std::size counts the terminating null too, hence the - 1: at 60 columns 57 characters stay
    // and the dots fill the line. At 4 columns or fewer nothing of the line is kept.
    const std::size_t keep =
        columns > std::size(kEllipsis) ? columns - (std::size(kEllipsis) - 1) : 0;
    last = last.substr(0, std::min(last.size(), keep)) + kEllipsis;
    // Matters only below 3 columns, where the dots alone are too long.
    last.resize(std::min(last.size(), columns));
}

// The rectangle is in units but the origin is in canvas pixels, so only the former is multiplied:
// x = 10 at scale 2 from origin 100 lands on 120.
BoxRect Scaled(BoxRect r, std::int32_t scale, std::int32_t originX, std::int32_t originY) {
    return {originX + r.x * scale, originY + r.y * scale, r.width * scale, r.height * scale};
}

// Drawing, clipped to the canvas.
class Canvas {
public:
    Canvas(std::uint32_t* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height,
           std::int32_t scale)
        : pixels_(pixels), pitch_(pitch), width_(width), height_(height), scale_(scale) {}

    // The other drawing methods all end here, so this is the one place that clips. Right and
    // bottom edges are exclusive, and a rectangle wholly off the canvas leaves the loops empty.
    void Fill(const BoxRect& r, std::uint32_t colour) const {
        const std::int32_t left = std::max(r.x, 0);
        const std::int32_t right = std::min(r.x + r.width, width_);
        for (std::int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, height_); ++y)
            for (std::int32_t x = left; x < right; ++x)
                pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_) +
                        static_cast<std::size_t>(x)] = colour;
    }

    // The four bands lie inside r, one unit thick, so an outline never widens its rectangle.
    void Outline(const BoxRect& r, std::uint32_t colour) const {
        const std::int32_t s = scale_;
        Fill({r.x, r.y, r.width, s}, colour);
        Fill({r.x, r.y + r.height - s, r.width, s}, colour);
        Fill({r.x, r.y, s, r.height}, colour);
        Fill({r.x + r.width - s, r.y, s, r.height}, colour);
    }

    // One line of text whose first line-top is at (x, y).
    void Text(std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour) const {
        // Each set glyph pixel becomes a square of s by s; the advance of 6 units against a glyph
        // of 5 leaves the gap between letters.
        const std::int32_t s = scale_;
        for (const char c : text) {
            for (std::int32_t gy = 0; gy < kGlyphHeight; ++gy)
                for (std::int32_t gx = 0; gx < kGlyphWidth; ++gx)
                    if (GlyphPixel(c, gx, gy))
                        Fill({x + gx * s, y + (kTextTop + gy) * s, s, s}, colour);
            x += kBoxAdvance * s;
        }
    }

    // A red disc with a white cross.
    void StopIcon(const BoxRect& r) const {
        const std::int32_t size = r.width;
        // Doubling keeps the half-pixel centre in integers: for size 24 the centre is 11.5, so
        // centre2 is 23 and dx runs from -23 to 23 in steps of 2.
        const std::int32_t centre2 = size - 1;  // twice the centre, in pixels from r's corner
        const std::int32_t crossHalf = std::max(1, size / 12);
        for (std::int32_t y = 0; y < size; ++y) {
            for (std::int32_t x = 0; x < size; ++x) {
                const std::int32_t dx = 2 * x - centre2;
                const std::int32_t dy = 2 * y - centre2;
                // In doubled distances the radius equals size. At size 24 a corner gives 529 + 529
                // = 1058, above 576, and is left unpainted.
                if (dx * dx + dy * dy > size * size) continue;
                // At size 24 the limit is 14, which keeps the cross clear of the disc's rim;
                // crossHalf is 2, so each diagonal arm is five pixels wide in a row.
                const bool inner = std::abs(dx) < size * 6 / 10 && std::abs(dy) < size * 6 / 10;
                const bool cross = inner && (std::abs(dx - dy) <= 2 * crossHalf ||
                                             std::abs(dx + dy) <= 2 * crossHalf);
                Fill({r.x + x, r.y + y, 1, 1}, cross ? kStopCross : kStopRed);
            }
        }
    }

private:
    std::uint32_t* pixels_;
    std::int32_t pitch_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t scale_;
};

}  // namespace

// The result holds only printable ASCII and line breaks, one byte per drawn character, so the
// layout can use string sizes as column counts.
std::string BoxCharacters(std::string_view utf8) {
    std::string shown;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '\t') {
            shown += ' ';
        } else if (byte == '\n' || HasGlyph(static_cast<char>(byte))) {
            shown += static_cast<char>(byte);
        } else if (byte != '\r') {
            shown += '?';
            // C3 A9 is complete, so i moves to its second byte and one '?' stands for both. E2 82
            // at the end of the text is cut short and gives two. A length of 0 never matches next,
            // so an invalid byte is passed alone.
            const std::size_t length = SequenceLength(byte);
            std::size_t next = i + 1;
            while (next < i + length && next < utf8.size() &&
                   IsContinuation(static_cast<unsigned char>(utf8[next])))
                ++next;
            // A broken sequence counts byte by byte; its first byte is the '?' just added.
            if (next == i + length) i = next - 1;
        }
        ++i;
    }
    return shown;
}

std::vector<std::string> WrapBoxText(std::string_view text, std::size_t columns) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        // With no break left, end is npos and substr takes the rest. A text ending in a break
        // gives a last empty line.
        const std::size_t end = text.find('\n', start);
        WrapParagraph(text.substr(start, end - start), columns, lines);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

BoxLayout LayOutBox(std::string_view caption, std::string_view text, std::int32_t width,
                    std::int32_t height) {
    BoxLayout layout;
    // The smaller whole ratio wins: 1920 x 1080 gives min(3, 2) = 2. A canvas below 640 x 480
    // would give 0, so 1 is the floor.
    const std::int32_t s =
        std::max<std::int32_t>(1, std::min(width / kPictureWidth, height / kPictureHeight));
    layout.scale = s;
    const std::int32_t room = width / s - 2 * kMargin;
    const std::int32_t textLeft = kPadding + kIconSize + kPadding;
    // At 640 wide and scale 1, room is 624 and (624 - 44 - 10) / 6 = 95, capped at 60; at 320 wide
    // it is 41. The floor of 1 meets the wrapping's precondition.
    const auto columns = static_cast<std::size_t>(std::clamp<std::int32_t>(
        (room - textLeft - kPadding) / kBoxAdvance, 1, static_cast<std::int32_t>(kBoxMaxColumns)));
    layout.lines = WrapBoxText(BoxCharacters(text), columns);
    const std::int32_t chrome = kCaptionHeight + 3 * kPadding + kButtonHeight;
    // At height 480 and scale 1, chrome is 68 and (480 - 16 - 68) / 11 = 36 lines fit.
    const std::int32_t maxLines = std::max(1, (height / s - 2 * kMargin - chrome) / kBoxLineHeight);
    CutToFit(layout.lines, static_cast<std::size_t>(maxLines), columns);

    std::size_t longest = 0;
    for (const std::string& line : layout.lines) longest = std::max(longest, line.size());
    layout.captionText = BoxCharacters(caption);
    // The bar has room for one line, so breaks become spaces.
    std::replace(layout.captionText.begin(), layout.captionText.end(), '\n', ' ');
    const std::int32_t textWidth = Columns(longest);
    // One or two lines are lower than the icon, so the icon's height keeps the button below it.
    const std::int32_t textHeight =
        std::max(kIconSize, static_cast<std::int32_t>(layout.lines.size()) * kBoxLineHeight);
    const std::int32_t frameWidth =
        std::max({kMinWidth, textLeft + textWidth + kPadding,
                  Columns(layout.captionText.size()) + 2 * kPadding, kButtonWidth + 2 * kPadding});
    // The minimum width wins over the margins: on a canvas narrower than 200 units the box keeps
    // its size and drawing clips it.
    const std::int32_t boxWidth = std::min(frameWidth, std::max(room, kMinWidth));
    const std::int32_t captionRoom = std::max(0, (boxWidth - 2 * kPadding) / kBoxAdvance);
    if (layout.captionText.size() > static_cast<std::size_t>(captionRoom))
        layout.captionText.resize(static_cast<std::size_t>(captionRoom));
    const std::int32_t boxHeight =
        kCaptionHeight + kPadding + textHeight + kPadding + kButtonHeight + kPadding;

    // Centred, but never negative, so a box larger than the canvas still shows its top left
    // corner.
    const std::int32_t originX = std::max(0, (width - boxWidth * s) / 2);
    const std::int32_t originY = std::max(0, (height - boxHeight * s) / 2);
    const std::int32_t bodyTop = kCaptionHeight + kPadding;
    layout.frame = Scaled({0, 0, boxWidth, boxHeight}, s, originX, originY);
    layout.caption = Scaled({0, 0, boxWidth, kCaptionHeight}, s, originX, originY);
    layout.icon = Scaled({kPadding, bodyTop, kIconSize, kIconSize}, s, originX, originY);
    layout.text = Scaled({textLeft, bodyTop, textWidth, textHeight}, s, originX, originY);
    layout.ok = Scaled({(boxWidth - kButtonWidth) / 2, bodyTop + textHeight + kPadding,
                        kButtonWidth, kButtonHeight},
                       s, originX, originY);
    return layout;
}

// The layout is computed once for this canvas size, and drawing and pointer tests share it;
// another size needs a new box.
DrawnBox::DrawnBox(std::string_view caption, std::string_view text, std::int32_t width,
                   std::int32_t height)
    : layout_(LayOutBox(caption, text, width, height)), width_(width), height_(height) {}

void DrawnBox::Draw(std::uint32_t* pixels, std::int32_t pitch) const {
    const BoxLayout& l = layout_;
    const std::int32_t s = l.scale;
    const Canvas canvas(pixels, pitch, width_, height_, s);
    // Painted back to front: the caption bar comes after the frame's outline and covers it along
    // the top.
    canvas.Fill(l.frame, kFace);
    canvas.Outline(l.frame, kShadow);
    canvas.Fill(l.caption, kCaptionBar);
    canvas.Text(l.caption.x + kPadding * s, l.caption.y + 3 * s, l.captionText, kCaptionInk);
    canvas.StopIcon(l.icon);
    for (std::size_t i = 0; i < l.lines.size(); ++i)
        canvas.Text(l.text.x, l.text.y + static_cast<std::int32_t>(i) * kBoxLineHeight * s,
                    l.lines[i], kInk);
    // The default button: a second ring inside the first.
    canvas.Outline(l.ok, kInk);
    canvas.Outline({l.ok.x + s, l.ok.y + s, l.ok.width - 2 * s, l.ok.height - 2 * s}, kShadow);
    constexpr std::string_view label = "OK";
    // The added s takes back the gap after the last letter: at scale 1, (64 - 12 + 1) / 2 = 26,
    // leaving 26 and 27 pixels beside the 11 visible ones.
    canvas.Text(l.ok.x + (l.ok.width - Columns(label.size()) * s + s) / 2,
                l.ok.y + (l.ok.height - kBoxLineHeight * s) / 2, label, kInk);
}

// A press only arms the button, so it never dismisses the box; a press elsewhere disarms it.
bool DrawnBox::PointerDown(std::int32_t x, std::int32_t y) {
    pressed_ = layout_.ok.Contains(x, y);
    return false;
}

bool DrawnBox::PointerUp(std::int32_t x, std::int32_t y) {
    const bool click = pressed_ && layout_.ok.Contains(x, y);
    // Cleared wherever the release falls, so sliding off OK cancels the click and each click needs
    // its own press.
    pressed_ = false;
    return click;
}

}  // namespace zenk
