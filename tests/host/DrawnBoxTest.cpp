// SPDX-License-Identifier: Zlib
// The drawn error box: its characters, wrapping, layout on canvases of every size, drawing that
// stays inside its frame, and the keys and clicks that dismiss it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/BoxFont.h"
#include "host/DrawnBox.h"

namespace zenk::testing {
namespace {

// Checks the error box from its text to its dismissal: the message is reduced to characters the
// font can show, broken into lines, laid out at a scale that suits the canvas, drawn, and closed
// by a key or click. The drawing test fills a canvas with kBackdrop and reads the pixels back, so
// the box itself must not paint in that colour. kPathError gives the layout cases a long word
// without spaces.
constexpr std::uint32_t kBackdrop = 0x123456;
const std::string kPathError =
    "Cannot open file /home/someone/games/zenk/build/bin/with/a/long/path/Ladja.bmp.";

TEST(BoxCharactersTest, ShowsAsciiAndMarksEveryOtherCharacterOnce) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A whole sequence gives one mark, an incomplete one a mark for each of its bytes: E2 82 at
    // the end becomes two, and the '(' after a lone C3 survives. The nul case passes its length,
    // 9, because a plain literal would stop at the nul.
    const std::vector<Case> cases = {
        {"Plain text. ~{}|", "Plain text. ~{}|"},
        {"tab\there", "tab here"},
        {"two\nlines\r\n", "two\nlines\n"},
        {"caf\xC3\xA9", "caf?"},                       // two bytes, one character
        {"\xE2\x82\xAC 5", "? 5"},                     // three bytes
        {"\xF0\x9F\x9A\x80!", "?!"},                   // four bytes
        {"\xC3(", "?("},                               // a sequence cut short
        {"\x80\xBF", "??"},                            // lone continuation bytes
        {std::string("nul\0bell\a", 9), "nul?bell?"},  // control characters
        {"\xE2\x82",
         "?"
         "?"},  // cut short at the end of the text
    };
    for (const Case& c : cases) EXPECT_EQ(BoxCharacters(c.in), c.out) << c.in;
}

TEST(WrapBoxTextTest, BreaksAtSpacesAndBreaksLongWords) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    // The column count is inclusive. At 9, "one two" takes 7 and adding "three" would make 13;
    // "three four" would be 10, so those two words get a line each. A word too long for a line
    // starts on a fresh one, and empty text still gives one empty line.
    const std::vector<Case> cases = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"exactly ten", 11, {"exactly ten"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"a  spaced   text", 20, {"a spaced text"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"x abcdefgh y", 4, {"x", "abcd", "efgh", "y"}},
        {"first\n\nthird", 10, {"first", "", "third"}},
        {"wide", 1, {"w", "i", "d", "e"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapBoxText(c.text, c.columns), c.lines) << c.text;
}

bool Inside(const BoxRect& inner, const BoxRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

struct CanvasCase {
    std::int32_t width;
    std::int32_t height;
    std::int32_t scale;
};

class BoxLayoutTest : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(BoxLayoutTest, CentredInsideTheCanvasWithEverythingInItsFrame) {
    const CanvasCase canvas = GetParam();
    const BoxLayout l = LayOutBox("Zenk", kPathError, canvas.width, canvas.height);
    EXPECT_EQ(l.scale, canvas.scale);
    const BoxRect whole{0, 0, canvas.width, canvas.height};
    EXPECT_TRUE(Inside(l.frame, whole));
    // This is the left margin less the right one; an odd remainder cannot be split evenly, so a
    // difference of 1 is allowed.
    EXPECT_LE(std::abs(2 * l.frame.x + l.frame.width - canvas.width), 1);
    EXPECT_LE(std::abs(2 * l.frame.y + l.frame.height - canvas.height), 1);
    for (const BoxRect& part : {l.caption, l.icon, l.text, l.ok})
        EXPECT_TRUE(Inside(part, l.frame));
    EXPECT_LE(l.caption.y + l.caption.height, l.icon.y);
    EXPECT_LE(l.text.y + l.text.height, l.ok.y);
    EXPECT_EQ(l.captionText, "Zenk");
    // Every line fits the text area, and together they are the text.
    std::string joined;
    for (const std::string& line : l.lines) {
        EXPECT_LE(line.size(), kBoxMaxColumns);
        EXPECT_LE(static_cast<std::int32_t>(line.size()) * kBoxAdvance * l.scale, l.text.width);
        joined += line;
    }
    // Wrapping drops the spaces at line breaks and may cut the path mid-word, so the texts are
    // compared with every space removed.
    std::string unspaced = kPathError;
    unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, unspaced);
}

// The expected scales equal the smaller of width / 640 and height / 480 in whole numbers, but at
// least 1: 3840 by 2160 gives min(6, 4) = 4, and 320 by 240 gives 1.
INSTANTIATE_TEST_SUITE_P(Canvases, BoxLayoutTest,
                         ::testing::Values(CanvasCase{640, 480, 1}, CanvasCase{1024, 768, 1},
                                           CanvasCase{1280, 960, 2}, CanvasCase{1920, 1080, 2},
                                           CanvasCase{3840, 2160, 4}, CanvasCase{320, 240, 1}));

TEST(BoxLayoutTest, ATextTooLongForTheCanvasIsCutWithAnEllipsis) {
    // A single word without spaces leaves no line short at a word break, so a full last line shows
    // that the dots replace characters instead of being added.
    const std::string longText(4000, 'w');
    const BoxLayout l = LayOutBox("Zenk", longText, 640, 480);
    EXPECT_LE(l.frame.y + l.frame.height, 480);
    EXPECT_GE(l.frame.y, 0);
    ASSERT_FALSE(l.lines.empty());
    const std::string& last = l.lines.back();
    EXPECT_EQ(last.substr(last.size() - 3), "...");
    EXPECT_EQ(last.size(), kBoxMaxColumns);
}

TEST(BoxLayoutTest, ANarrowCanvasWrapsIntoNarrowerLines) {
    const std::string sentence =
        "The picture could not be read because the file ends before its header says it does, "
        "so nothing of it can be shown.";
    const BoxLayout wide = LayOutBox("Zenk", sentence, 640, 480);
    const BoxLayout narrow = LayOutBox("Zenk", sentence, 300, 480);
    EXPECT_GT(narrow.lines.size(), wide.lines.size());
    EXPECT_LE(narrow.frame.width, 300);
}

TEST(BoxLayoutTest, ACaptionTooWideForTheBoxIsCut) {
    const BoxLayout l = LayOutBox(std::string(300, 'C'), "short", 640, 480);
    EXPECT_LT(l.captionText.size(), 300u);
    // The product leaves out the scale, which is 1 at 640 by 480.
    EXPECT_LE(static_cast<std::int32_t>(l.captionText.size()) * kBoxAdvance, l.caption.width);
}

// The pitch counts pixels, not bytes, and may exceed the width; the columns beyond the width are
// padding that drawing must leave untouched.
class DrawnBoxCanvas {
public:
    DrawnBoxCanvas(std::int32_t width, std::int32_t height, std::int32_t pitch)
        : width_(width),
          pitch_(pitch),
          pixels_(static_cast<std::size_t>(pitch * height), kBackdrop) {}
    std::uint32_t* Pixels() { return pixels_.data(); }
    [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return pixels_[static_cast<std::size_t>(y * pitch_ + x)];
    }
    [[nodiscard]] std::int32_t Height() const {
        return static_cast<std::int32_t>(pixels_.size()) / pitch_;
    }
    [[nodiscard]] std::int32_t Width() const { return width_; }

private:
    std::int32_t width_;
    std::int32_t pitch_;
    std::vector<std::uint32_t> pixels_;
};

TEST(DrawnBoxTest, DrawsOnlyInsideItsFrameAndShowsTheText) {
    using Canvas = std::array<int, 3>;  // width, height, pitch
    // A pitch of 700 for a width of 640 leaves 60 padding columns to catch writes past the right
    // edge; 1280 by 960 draws at scale 2.
    for (const auto [width, height, pitch] :
         {Canvas{640, 480, 700}, Canvas{1280, 960, 1280}, Canvas{200, 120, 200}}) {
        DrawnBoxCanvas canvas(width, height, pitch);
        const DrawnBox box("Zenk", "Bad", width, height);
        box.Draw(canvas.Pixels(), pitch);
        const BoxLayout& l = box.Layout();
        for (std::int32_t y = 0; y < canvas.Height(); ++y) {
            for (std::int32_t x = 0; x < pitch; ++x) {
                const bool inFrame = x < width && l.frame.Contains(x, y);
                // Checked both ways: each frame pixel must have changed, and each other one,
                // padding included, must not. ASSERT stops at the first mismatch instead of
                // reporting thousands.
                ASSERT_EQ(canvas.At(x, y) == kBackdrop, !inFrame) << x << ", " << y;
            }
        }
        // The first letter of the text, pixel for pixel at the box's scale.
        const std::uint32_t ink = canvas.At(l.text.x, l.text.y + 2 * l.scale);  // top row of 'B'
        // Glyph rows start one scaled row below the text's top. Ink is therefore read at row 1,
        // column 0 of the glyph, and paper at row 0 in the last column, which 'B' leaves blank.
        const std::uint32_t paper =
            canvas.At(l.text.x + (kGlyphWidth - 1) * l.scale, l.text.y + 1 * l.scale);
        EXPECT_NE(ink, paper);
        for (std::int32_t gy = 0; gy < kGlyphHeight; ++gy) {
            for (std::int32_t gx = 0; gx < kGlyphWidth; ++gx) {
                const std::uint32_t shown =
                    canvas.At(l.text.x + gx * l.scale, l.text.y + (1 + gy) * l.scale);
                EXPECT_EQ(shown == ink, GlyphPixel('B', gx, gy)) << gx << ", " << gy;
            }
        }
    }
}

TEST(BoxFontTest, EveryPrintableGlyphHasInkAndOthersAreTheQuestionMark) {
    for (char c = '!'; c <= '~'; ++c) {
        bool inked = false;
        for (std::int32_t y = 0; y < kGlyphHeight; ++y)
            for (std::int32_t x = 0; x < kGlyphWidth; ++x) inked = inked || GlyphPixel(c, x, y);
        EXPECT_TRUE(inked) << c;
    }
    // '\xE9' is negative where char is signed, so a lookup with a negative value is covered too.
    for (const char other : {'\x01', '\x7F', '\xE9'})
        for (std::int32_t y = 0; y < kGlyphHeight; ++y)
            for (std::int32_t x = 0; x < kGlyphWidth; ++x)
                EXPECT_EQ(GlyphPixel(other, x, y), GlyphPixel('?', x, y));
    // Coordinates outside the cell read as blank; the last ones inside are kGlyphWidth - 1 and
    // kGlyphHeight - 1.
    EXPECT_FALSE(GlyphPixel('#', -1, 0));
    EXPECT_FALSE(GlyphPixel('#', kGlyphWidth, 0));
    EXPECT_FALSE(GlyphPixel('#', 0, kGlyphHeight));
}

TEST(DrawnBoxTest, EnterSpaceAndEscapeDismissItOtherKeysDoNot) {
    EXPECT_TRUE(DrawnBox::Dismisses(BoxKey::Enter));
    EXPECT_TRUE(DrawnBox::Dismisses(BoxKey::Space));
    EXPECT_TRUE(DrawnBox::Dismisses(BoxKey::Escape));
    EXPECT_FALSE(DrawnBox::Dismisses(BoxKey::Other));
}

TEST(DrawnBoxTest, AClickDismissesOnlyWhenPressAndReleaseAreBothOnOk) {
    DrawnBox box("Zenk", kPathError, 640, 480);
    const BoxRect ok = box.Layout().ok;
    const std::int32_t cx = ok.x + ok.width / 2;
    const std::int32_t cy = ok.y + ok.height / 2;
    struct Click {
        std::int32_t downX, downY, upX, upY;
        bool dismisses;
    };
    // The far edges are exclusive: x + width - 1 still hits the button, x + width misses it.
    const std::vector<Click> clicks = {
        {cx, cy, cx, cy, true},
        {ok.x, ok.y, ok.x + ok.width - 1, ok.y + ok.height - 1, true},  // corner to corner
        {ok.x - 1, cy, cx, cy, false},                                  // pressed beside it
        {cx, cy, ok.x + ok.width, cy, false},                           // released beside it
        {cx, ok.y - 1, cx, cy, false},
        {cx, cy, cx, ok.y + ok.height, false},
    };
    // One box takes all the clicks, so each press has to replace what the last click left. A press
    // alone does not dismiss. The last click presses on OK and releases below it, so the lone
    // release after the loop shows that a release forgets its press.
    for (const Click& c : clicks) {
        EXPECT_FALSE(box.PointerDown(c.downX, c.downY));
        EXPECT_EQ(box.PointerUp(c.upX, c.upY), c.dismisses)
            << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY;
    }
    // A release on OK without a press there first.
    EXPECT_FALSE(box.PointerUp(cx, cy));
}

}  // namespace
}  // namespace zenk::testing
