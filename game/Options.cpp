// SPDX-License-Identifier: Zlib
#include "game/Options.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "game/DataFiles.h"

namespace zenk {

namespace {

// 16 x 640 = 10240 pixels, wider than any screen made.
constexpr int kLargestScale = 16;

// One option: its name, the word for its value in the help (empty where it takes none), what
// it does there, and how it changes the options.
struct Rule {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    // Called with an empty view for an option whose value word is empty. It may throw OptionError
    // to refuse a value, as --scale does through ParseScale.
    void (*apply)(Options& options, std::string_view value);
};

// Accepts plain decimal digits only: from_chars skips no blanks and takes no plus sign, so " 2"
// and "+2" are refused.
int ParseScale(std::string_view value) {
    int scale = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
    // Each test catches a different input: the error code an empty value, letters or a number too
    // large for int; the end pointer trailing text, as in "2x"; the range 0, negatives and 17
    // upwards.
    if (error != std::errc() || end != value.data() + value.size() || scale < 1 ||
        scale > kLargestScale)
        throw OptionError("--scale takes a whole number from 1 to " +
                          std::to_string(kLargestScale) + ", not '" + std::string(value) + "'");
    return scale;
}

// ParseOptions and HelpText both read this table, so a new row is parsed and documented at once,
// in this order. A non-empty value word is what makes an option require a value. The lambdas
// capture nothing, which lets them convert to the plain function pointer in Rule. The "1 to 16" in
// the text for --scale is typed by hand and has to follow kLargestScale.
constexpr Rule kRules[] = {
    {"--fullscreen", "", "take the whole screen, at the mode nearest 640x480 (the default)",
     [](Options& o, std::string_view) { o.desktop.window = false; }},
    {"--window", "",
     "show the page in an ordinary window instead, at the largest whole scale that fits the "
     "desktop; it may be resized (the page keeps whole pixels), and its close button ends the "
     "game",
     [](Options& o, std::string_view) { o.desktop.window = true; }},
    {"--scale", "N",
     "show the page N times its size (1 to 16): in a window, at that scale; in full screen, "
     "at the smallest mode that holds N times the page, or the desktop's own where none does, "
     "and the page as large as that mode holds whole",
     [](Options& o, std::string_view v) { o.desktop.scale = ParseScale(v); }},
    {"--verbose", "",
     "say on standard error how pages reach the screen, and let SDL's and the desktop "
     "libraries' own messages through",
     [](Options& o, std::string_view) { o.desktop.verbose = true; }},
    {"--help", "", "show this help and exit",
     [](Options& o, std::string_view) { o.ask = Options::Ask::Help; }},
    {"--version", "", "show the version and exit",
     [](Options& o, std::string_view) { o.ask = Options::Ask::Version; }},
};

// Names match whole and in exact case, with no abbreviations. The reference stays valid because
// the table is static.
const Rule& RuleNamed(std::string_view name) {
    for (const Rule& rule : kRules)
        if (rule.name == name) return rule;
    throw OptionError("unknown option '" + std::string(name) + "'");
}

// Each line of `text`, wrapped at 79 columns, indented by `indent` after the first.
std::string Wrapped(std::string_view text, std::size_t indent) {
    constexpr std::size_t kWidth = 79;
    std::string out;
    // Starts at the indent because the caller has already filled the first line that far. While
    // column equals indent, the line holds no word yet.
    std::size_t column = indent;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The last word has no space after it, so the rest becomes empty and the loop ends.
        text = space == std::string_view::npos ? "" : text.substr(space + 1);
        // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 wraps. A word too long for any line is put on one unbroken, since an
        // empty line never wraps.
        if (column > indent && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + "\n";
}

// A line of a list: the item (and its value's word), then what it is, in a column of its own.
std::string Item(std::string_view item, std::string_view value, std::string_view what) {
    constexpr std::size_t kColumn = 16;
    std::string line = "  ";
    line += item;
    if (!value.empty()) (line += ' ') += value;
    // Pads to the column, but keeps at least one space after a long item: "  --fullscreen" is 14
    // wide and grows to 16. Wrapped counts from column 16 regardless, so item and value should
    // stay within 13 characters to line up.
    line.resize(std::max(line.size() + 1, kColumn), ' ');
    return line + Wrapped(what, kColumn);
}

// Printed as it stands, without Wrapped, so its line breaks are kept by hand. The newline right
// after the opening parenthesis makes the blank line above the heading.
constexpr std::string_view kKeys = R"(
Keys:
  Left, Right   speed left or right by 2 pixels a frame, up to 10
  Up, Down      speed up or down by 2, up to 10
  Escape        end the game (so do Alt+F4 and the window's close button)
A gamepad's d-pad and left stick act as the arrows, its Back (View) button as
Escape; pads may come and go while the game runs.
)";

constexpr std::string_view kEnvironment = R"(
Environment:
  DISPLAY, WAYLAND_DISPLAY
                the desktop to show the game on
  SDL_VIDEODRIVER
                the way SDL reaches it (x11, wayland; dummy and offscreen show
                nothing)
  ZENK_PRESENT  renderer or surface: forces the way pages reach the screen, and
                says which on standard error
  ZENK_NO_MESSAGE_BOX
                when set, errors go to standard error only, with no box to
                click away
  ZENK_CPU      plain, sse2, avx2, avx512 or avx512vbmi: caps the vector
                instructions that the drawing uses

Exit status: 0 when the game ends, 1 when it cannot run, 2 for a bad option,
128 + N when signal N ends it.
)";

}  // namespace

// Works from left to right, splitting each argument at its first '=', finding its rule, settling
// the value and then applying it. Throws OptionError at the first bad argument.
Options ParseOptions(std::span<const char* const> arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const Rule& rule = RuleNamed(name);
        std::string_view value;
        if (rule.value.empty()) {
            // Even a bare "--window=" is refused, since the sign alone counts as giving a value.
            if (equals != std::string_view::npos)
                throw OptionError(std::string(name) + " takes no value");
        } else if (equals != std::string_view::npos) {
            // May be empty, as in "--scale=", which is left to the rule's apply to refuse.
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like and steps past it: in "--scale
            // --window" the second word becomes the scale, and ParseScale refuses it.
            value = arguments[++i];
        } else {
            throw OptionError(std::string(name) + " needs a value");
        }
        rule.apply(options, value);
        // Later arguments are not even checked, so "--help --bogus" shows the help while "--bogus
        // --help" is an error.
        if (options.ask != Options::Ask::Play) return options;
    }
    return options;
}

std::string HelpText(std::string_view program) {
    const std::string name(program);
    std::string text = "Usage: " + name + " [OPTION]...\n" +
                       Wrapped(
                           "Fly a ship over an endlessly scrolling space picture: a small "
                           "arcade demo that takes the screen at 640x480 with 8 bits a "
                           "pixel, one frame every 30 ms at most.",
                           0) +
                       std::string(kKeys) + "\nOptions:\n";
    for (const Rule& rule : kRules) text += Item(rule.name, rule.value, rule.help);
    text += "Without options the game takes the whole screen, as it always did.\n\nFiles:\n";
    for (const GamePicture& picture : kGamePictures)
        text +=
            Item(picture.file, "",
                 picture.kind == PictureKind::Background ? "the scrolling picture" : "the ship");
    text += Wrapped(
        "The game looks for its pictures beside its executable, whatever the working "
        "directory. It writes no files and keeps no settings.",
        0);
    return text + std::string(kEnvironment);
}

// ZENK_VERSION has to be a macro for a string literal, because it is joined to its neighbours at
// compile time.
std::string VersionText(std::string_view program) {
    return std::string(program) + " " ZENK_VERSION "\n";
}

}  // namespace zenk
