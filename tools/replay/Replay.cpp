// SPDX-License-Identifier: Zlib
#include "tools/replay/Replay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>

#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "host/headless/HeadlessHost.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tools/pictures/PngWriter.h"

namespace zenk::replay {

// Turns a command line and a key script into Options, then plays the game on a headless host and
// reports each frame as a line of text. ParseArguments looks each option up in a table of rules;
// Run builds a Session, whose hooks are in place before the game's own message loop starts. From
// then on the game has control: the poll hook moves the clock and sets the next frame's input, and
// the wrapped idle handler sees whether a frame was made and reports it. Both sides share `made_`,
// the count of finished frames. A failed write is stored during the loop and thrown only after the
// game has returned.
const ScriptKey kScriptKeys[5] = {{"Left", Key::Left},
                                  {"Right", Key::Right},
                                  {"Up", Key::Up},
                                  {"Down", Key::Down},
                                  {"Escape", Key::Escape}};

namespace {

constexpr KeySet kLeft = 1, kRight = 2, kUp = 4, kDown = 8;  // bits in kScriptKeys' order

// Accepts `text` only when from_chars consumes all of it, so "12x", " 12", "+12" and an empty text
// are refused. A number too large for the type comes back as an error code rather than wrapped,
// and takes the same message as one outside the two bounds.
template <typename Number>
Number ParseNumber(const std::string& option, const std::string& text, Number lowest,
                   Number highest) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        throw UsageError(option + " takes a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    return value;
}

// Empty items fail in ParseNumber, so "3,,7" is refused, but a single comma at the end is not an
// item to getline: "3,7," gives {3, 7}. A frame named twice is kept once.
std::set<int> ParseFrameList(const std::string& text) {
    std::set<int> frames;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        frames.insert(ParseNumber("--lose", item, 1, std::numeric_limits<int>::max()));
    if (frames.empty()) throw UsageError("--lose takes frame numbers separated by commas");
    return frames;
}

// The error_code overload makes a failed lookup count as "not a folder". The throwing one would
// raise filesystem_error, which is no UsageError and so would slip past the handler main puts
// around ParseArguments.
void RequireFolder(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        throw UsageError("--exe-dir " + path + " is not a folder");
}

// Why a keys file that could not be read is no keys file. Asked only after the failure, of the
// name alone: looking does not open, so a FIFO cannot make it wait.
std::string WhyUnreadable(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    // What remains is a regular file, or a link to one, that exists but could not be opened, for
    // example for want of permission.
    return "it cannot be read";
}

std::vector<KeySet> ReadKeys(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // One byte more than the limit is asked for, so that the size check below can tell a file
        // of exactly 33554432 bytes, which is accepted, from a longer one.
        bytes = ReadFileBytes(path, kMaxKeysFileBytes + 1);
    } catch (const EFOpenError&) {
        throw UsageError("cannot read the keys file " + path + ": " + WhyUnreadable(path));
    }
    if (bytes.size() > kMaxKeysFileBytes)
        throw UsageError("the keys file " + path + " is longer than " +
                         std::to_string(kMaxKeysFileBytes) + " bytes, the most a run reads");
    try {
        return ParseKeys({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const UsageError& error) {
        throw UsageError("the keys file " + path + ", " + error.what());
    }
}

// '\n' is left out because ParseKeys has already split at it. '\r' is in, which is what lets lines
// end in CR LF: the CR is skipped like a blank.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The keys' names in kScriptKeys' order, between them `separator`; "none" for none.
std::string KeyNames(KeySet keys, std::string_view separator = " ") {
    std::string names;
    // Bit i stands for entry i, so the names come out in table order however the mask was written:
    // 5 is 1 + 4 and gives "Left Up". The separator goes in only once a name is there, so none
    // leads or trails.
    for (std::size_t i = 0; i < std::size(kScriptKeys); ++i)
        if ((keys >> i & 1) != 0)
            (names.empty() ? names : names.append(separator)).append(kScriptKeys[i].name);
    return names.empty() ? "none" : names;
}

// Five entries give (1 << 5) - 1 = 31, all five low bits. The mask follows the table's size, but a
// KeySet has room for eight keys at most.
constexpr KeySet kEveryScriptKey = (1u << std::size(kScriptKeys)) - 1;

// The match is exact, case included: "left" is unknown. The entry's index becomes its bit, so "Up"
// at index 2 gives 4. The name goes through Quoted, since a file that is no key script could put
// control bytes into the message.
KeySet KeyNamed(std::string_view name, std::size_t line) {
    for (std::size_t i = 0; i < std::size(kScriptKeys); ++i)
        if (name == kScriptKeys[i].name) return static_cast<KeySet>(1u << i);
    throw UsageError("line " + std::to_string(line) + ": unknown key " + Quoted(name) +
                     " (known: " + KeyNames(kEveryScriptKey) + ")");
}

// Names are merged with OR, so their order and repeats do not matter: "Up Left Up" gives 4 | 1 | 4
// = 5. A line that is empty or all blanks gives 0.
KeySet KeysOnLine(std::string_view line, std::size_t number) {
    KeySet down = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (IsSpace(line[at])) {
            ++at;
            continue;
        }
        // A word at the end of the line has no blank after it; find_if then returns line.end() and
        // the length still comes out right. It is at least 1, because line[at] is not a blank
        // here, so the loop moves on each time.
        const auto end =
            std::find_if(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), IsSpace);
        const auto length = static_cast<std::size_t>(end - line.begin()) - at;
        down |= KeyNamed(line.substr(at, length), number);
        at += length;
    }
    return down;
}

pictures::RgbImage ToRgb(const Page& page) {
    pictures::RgbImage image(page.width, page.height);
    for (std::int32_t y = 0; y < page.height; ++y) {
        // Rows lie `pitch` bytes apart, which need not equal the width. The product is taken in
        // ptrdiff_t so that it cannot overflow 32 bits on the way.
        const std::uint8_t* row = page.pixels + static_cast<std::ptrdiff_t>(y) * page.pitch;
        for (std::int32_t x = 0; x < page.width; ++x) {
            // Each pixel is an index into the page's palette. The entry 0x00102030 gives the bytes
            // 0x10, 0x20, 0x30; its top eight bits are dropped.
            const std::uint32_t c = (*page.palette)[row[x]];
            std::uint8_t* out = image.At(x, y);
            out[0] = static_cast<std::uint8_t>(c >> 16);
            out[1] = static_cast<std::uint8_t>(c >> 8);
            out[2] = static_cast<std::uint8_t>(c);
        }
    }
    return image;
}

// Formats the frame's line into `line`, whose room stays from frame to frame: a run may be
// millions of frames, and only a line longer than every one before it allocates. Every sprite
// is reported, however many there are.
std::string_view FrameLine(int frame, const HeadlessHost& host, std::string& line) {
    // Room for the head and for a sprite's fields, each number at its widest.
    char part[96];
    // snprintf returns the length the text would need, not what it stored, and the calls below
    // copy that many bytes out of `part`. The buffer must therefore hold the longest case: about
    // 70 characters for the head and 55 for a sprite. Check this again when adding a field.
    const int head = std::snprintf(part, sizeof part, "frame %d tick %u offset %d beeps %d", frame,
                                   Form1->LastTick(), Form1->ScrollOffset(), host.Beeps());
    line.assign(part, static_cast<std::size_t>(head));
    const TKsSpriteManager* sprites = Form1->Sprites();
    for (std::int32_t i = 0; sprites != nullptr && i < sprites->Count(); ++i) {
        const TKsSprite& s = *sprites->Items(i);
        const int fields = std::snprintf(part, sizeof part, " sprite %d %d %d %d", s.X(), s.Y(),
                                         s.SpeedX(), s.SpeedY());
        line.append(part, static_cast<std::size_t>(fields));
    }
    // The view points into `line`, so it holds only until the next call rewrites that string.
    return line;
}

// Drives one run: the host's hooks and the idle handler wrapped around the game's own.
class Session {
public:
    // The hooks capture `this`, and the options and the output are kept by reference. Both
    // arguments must therefore outlive the session, and the session must stay where it was built.
    Session(const Options& options, const Output& output)
        : options_(options), output_(output), host_(options.exeDir + "/Salvek1") {
        host_.SetKeepPages(false);
        host_.SetDesktopBitsPerPixel(options.desktopBpp);
        host_.SetMilliseconds(options.startTick);
        host_.SetErrorHook([this](const HeadlessHost::ErrorBox& box) {
            // Only the first box is kept, to be returned by Run, while each one is reported as a
            // line.
            if (!errorBox_) errorBox_ = ErrorLine(box.caption, box.text, box.cause);
            Emit("error " + box.caption + " " + box.text);
        });
        host_.SetPresentHook([this](const Page& page) { SavePicture(page); });
        host_.SetPollHook([this] { BetweenTurns(); });
    }

    // The game's loop runs inside Salvek1(), so this returns only after Terminate or the game's
    // own end. A write failure goes before an error box: with the record incomplete, the box alone
    // would not tell the caller so.
    std::optional<std::string> Run() {
        Salvek1();
        if (failure_) throw WriteError(*failure_);
        return errorBox_;
    }

private:
    // Each turn of the loop polls once: time passes, and the next frame's input is set up.
    void BetweenTurns() {
        // The first turn leaves the clock alone, so the game begins exactly at `startTick`; with
        // the defaults the polls see 1000, 1001, 1002 and so on.
        if (turns_++ > 0) host_.AdvanceMilliseconds(options_.idleMs);
        // Tried at each turn, because the game installs its handler in its own time and may
        // install another later.
        WrapIdleHandler();
        // The run ends when enough frames are made, at the first poll if `frames` is 0, or when
        // the simulated clock has gone a second past the last frame. Without the second test a
        // game that stops making frames would keep the loop turning forever.
        if (made_ >= options_.frames || host_.Milliseconds() - lastFrameClock_ >= kQuietLimitMs) {
            Application->Terminate();
            return;
        }
        // Many turns may pass before the frame gate opens. Until then `made_` and `nextKeys_` stay
        // the same, so repeating these two calls changes nothing and the input is ready whenever
        // the frame comes.
        SetKeysDown(nextKeys_);
        host_.SetPresentationLost(IsLost(made_ + 1));
    }

    // Asked once for each frame, in order: random keys are drawn as the frames come.
    KeySet KeysOfFrame(int frame) {
        if (random_) return random_->Next();
        // Frames count from 1 and the script from 0: frame 3 reads keys[2]. Past the end no key is
        // down, so whatever the last line held is released.
        const auto index = static_cast<std::size_t>(frame - 1);
        return index < options_.keys.size() ? options_.keys[index] : KeySet{0};
    }

    [[nodiscard]] bool IsLost(int frame) const {
        // The test for 0 must come first, since it also guards the division. With `lose` {7} and
        // `loseEvery` 5, frames 5, 7, 10, 15 and so on are lost.
        return options_.lose.contains(frame) ||
               (options_.loseEvery > 0 && frame % options_.loseEvery == 0);
    }

    // Only a change moves a key: one held on from the frame before is not pressed again.
    void SetKeysDown(KeySet down) {
        // Going from 5 (Left, Up) to 6 (Right, Up) releases Left, presses Right and leaves Up
        // untouched.
        for (std::size_t i = 0; i < std::size(kScriptKeys); ++i) {
            const bool was = (down_ >> i & 1) != 0;
            const bool is = (down >> i & 1) != 0;
            if (is && !was) host_.PressKey(kScriptKeys[i].virtualKey);
            if (was && !is) host_.ReleaseKey(kScriptKeys[i].virtualKey);
        }
        down_ = down;
    }

    void WrapIdleHandler() {
        if (Application == nullptr) return;
        const TIdleEvent current = Application->OnIdle();
        // There may be no handler yet. If the wrapper is already in place it must not be stored in
        // `game_`, or Idle would call itself without end.
        if (!current || current == wrapper_) return;
        game_ = current;
        Application->SetOnIdle(wrapper_);
    }

    void Idle(TObject* sender, bool& done) {
        const std::uint32_t before = Form1->LastTick();
        game_(sender, done);
        // The game's handler also runs when no frame is due. A changed LastTick is the sign that
        // one was made; otherwise nothing is counted or reported.
        if (Form1->LastTick() == before) return;
        lastFrameClock_ = Form1->LastTick();
        // The count goes up before the line is made and before the next keys are fetched: after
        // the first frame, `made_` becomes 1, the line says "frame 1" and the keys are those of
        // frame 2.
        Emit(FrameLine(++made_, host_, line_));
        nextKeys_ = KeysOfFrame(made_ + 1);
        // Only the game terminates from inside its idle handler: its main form was closed.
        if (Application->Terminated()) Emit("closed");
    }

    void SavePicture(const Page& page) {
        if (options_.pngDir.empty()) return;
        char name[32];
        // The page is shown while its frame is still being made, before Idle counts it, hence the
        // + 1. Four digits are a minimum: frame 10000 becomes "/frame-10000.png", and the buffer
        // has room for the largest int.
        std::snprintf(name, sizeof name, "/frame-%04d.png", made_ + 1);
        Attempt([&] { WriteFileBytes(options_.pngDir + name, pictures::EncodePng(ToRgb(page))); });
    }

    void Emit(std::string_view line) {
        Attempt([&] { output_(line); });
    }

    // A failed write ends the run at once, and nothing after it is reported: the game would
    // take the exception for its own and show it in a box.
    template <typename Write>
    void Attempt(Write write) {
        // Terminate below also makes Terminated() true, so after a failed frame line Idle goes on
        // to emit "closed". This check drops that line, and keeps the first failure from being
        // replaced by a later one.
        if (failure_) return;
        try {
            write();
        } catch (const std::exception& error) {
            failure_ = error.what();
            Application->Terminate();
        }
    }

    static constexpr std::uint32_t kQuietLimitMs = 1000;

    const Options& options_;
    const Output& output_;
    HeadlessHost host_;
    TIdleEvent game_;
    std::function<void(TObject*, bool&)> idle_ = [this](TObject* s, bool& d) { Idle(s, d); };
    // Made once and kept, so that WrapIdleHandler can recognise it by comparison.
    const TIdleEvent wrapper_ = TIdleEvent::Bind(&idle_);
    std::string line_ = std::string(4096, ' ');  // the frame line, with room for many sprites
    int turns_ = 0;
    int made_ = 0;
    std::optional<RandomKeys> random_ =
        options_.randomKeys ? std::optional<RandomKeys>(*options_.randomKeys) : std::nullopt;
    // Members are initialised in the order they are declared, and this call reads `options_` and
    // `random_`, so it must stay below both. With random keys it takes the first draw.
    KeySet nextKeys_ = KeysOfFrame(1);  // for frame made_ + 1
    KeySet down_ = 0;
    std::uint32_t lastFrameClock_ = options_.startTick;
    std::optional<std::string> failure_;   // what could not be written
    std::optional<std::string> errorBox_;  // the first error box, "CAPTION: TEXT"
};

void MakePictureFolder(const std::string& folder) {
    std::error_code error;
    // Parents are made as well, and a folder that already exists is no error. A failure is a
    // WriteError, not a UsageError, so main reports it with the status for output that could not
    // be written.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw WriteError("cannot make the picture folder " + folder + ": " + error.message());
}

// An option that takes a value, and what the value does to the options.
struct OptionRule {
    std::string_view name;
    // A plain function pointer, so the rules' lambdas can capture nothing. The option's name is
    // passed along for ParseNumber to put in its message.
    void (*apply)(Options& options, const std::string& name, const std::string& value);
};

// Rules are applied in command-line order and each one assigns, so the last use of an option wins:
// `--lose 3 --lose 7` loses frame 7 only.
const OptionRule kOptionRules[] = {
    {"--exe-dir",
     [](Options& o, const std::string&, const std::string& v) {
         RequireFolder(v);
         o.exeDir = v;
     }},
    {"--frames",
     [](Options& o, const std::string& n, const std::string& v) {
         o.frames = ParseNumber(n, v, 0, std::numeric_limits<int>::max());
     }},
    {"--keys", [](Options& o, const std::string&, const std::string& v) { o.keys = ReadKeys(v); }},
    {"--random-keys",
     [](Options& o, const std::string& n, const std::string& v) {
         // The bounds are spelled with their type because ParseNumber deduces Number from both; a
         // plain 0 would be an int and the two would not agree.
         o.randomKeys =
             ParseNumber(n, v, std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max());
     }},
    {"--png", [](Options& o, const std::string&, const std::string& v) { o.pngDir = v; }},
    {"--start-tick",
     [](Options& o, const std::string& n, const std::string& v) {
         o.startTick =
             ParseNumber(n, v, std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max());
     }},
    {"--idle-ms",
     [](Options& o, const std::string& n, const std::string& v) {
         // Zero is refused because this step is all that moves the clock here: with it, neither
         // the game's frame gate nor the quiet limit would ever be reached.
         o.idleMs = ParseNumber(n, v, std::uint32_t{1}, std::uint32_t{1000});
     }},
    {"--lose",
     [](Options& o, const std::string&, const std::string& v) { o.lose = ParseFrameList(v); }},
    {"--lose-every",
     [](Options& o, const std::string& n, const std::string& v) {
         o.loseEvery = ParseNumber(n, v, 1, std::numeric_limits<int>::max());
     }},
    {"--desktop-bpp", [](Options& o, const std::string& n,
                         const std::string& v) { o.desktopBpp = ParseNumber(n, v, 1, 32); }},
};

const OptionRule& RuleNamed(const std::string& name) {
    for (const OptionRule& rule : kOptionRules)
        if (rule.name == name) return rule;
    throw UsageError("unknown option " + name);
}

}  // namespace

// Splits at the first '=' only, so `--png=a=b` names the folder "a=b". Without '=', the next
// argument is the value whatever it looks like: `--png --frames` takes "--frames" as the folder.
// `--help` returns at once and leaves later arguments unread, though a bad one before it has
// already thrown.
Options ParseArguments(const std::vector<std::string>& arguments,
                       const std::string& defaultExeDir) {
    Options options;
    options.exeDir = defaultExeDir;
    bool keysFile = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // `--name=value`, or `--name` with the value in the next argument.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--help") {
            if (equals != std::string::npos) throw UsageError("--help takes no value");
            options.help = true;
            return options;
        }
        const OptionRule& rule = RuleNamed(name);
        if (equals == std::string::npos && i + 1 >= arguments.size())
            throw UsageError(name + " needs a value");
        const std::string value =
            equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
        if (value.empty()) throw UsageError(name + " needs a value");
        rule.apply(options, name, value);
        // Remembered apart from `options.keys`, because an empty keys file leaves that vector
        // empty too. The clash is looked for after the loop, so it is found in either order.
        keysFile = keysFile || name == "--keys";
    }
    if (keysFile && options.randomKeys)
        throw UsageError("--keys and --random-keys cannot both be given");
    return options;
}

std::vector<KeySet> ParseKeys(std::string_view script) {
    // Editors on some systems begin a UTF-8 file with one.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (script.starts_with(kByteOrderMark)) script.remove_prefix(kByteOrderMark.size());
    std::vector<KeySet> frames;
    frames.reserve(static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')) + 1);
    for (std::size_t start = 0; start < script.size();) {
        // find gives npos on a last line without '\n', and min turns that into the script's end.
        // "Left\n\nUp" gives {1, 0, 4}; "Left\n" gives {1}, as a final line break starts no
        // further frame.
        const std::size_t end = std::min(script.find('\n', start), script.size());
        frames.push_back(KeysOnLine(script.substr(start, end - start), frames.size() + 1));
        start = end + 1;
    }
    return frames;
}

std::string Quoted(std::string_view text, std::size_t limit) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, limit)) {
        // Through unsigned char, since where char is signed a byte such as 0xEF would be negative
        // and print as more than two hex digits. `limit` counts bytes of the input, so escapes can
        // make the result up to four times as long.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        }
    }
    quoted += '"';
    if (text.size() > limit) quoted += "...";
    return quoted;
}

// The order matters: Next picks by index, so moving or changing an entry changes what each seed
// plays.
const KeySet kRandomKeySets[8] = {0,     kLeft,       kRight,         kUp,
                                  kDown, kLeft | kUp, kRight | kDown, kUp | kRight};

KeySet RandomKeys::Next() {
    // `holdLeft_` starts at 0, so the first call draws. The call that draws also uses up one frame
    // of the hold: a hold of 1 is spent at once and the next call draws again.
    if (holdLeft_ == 0) {
        // splitmix64: a counter through a fixed mix, whose every seed gives a full-length stream.
        state_ += 0x9e3779b97f4a7c15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z ^= z >> 31;
        held_ = kRandomKeySets[z % std::size(kRandomKeySets)];
        // With eight sets, the index above is the low three bits of z. Shifting them out takes the
        // hold from other bits, so it is not tied to the set chosen. The remainder is 0 to 39, the
        // hold 1 to 40.
        holdLeft_ = 1 + static_cast<int>((z >> 3) % kLongestRandomHold);
    }
    --holdLeft_;
    return held_;
}

namespace {

// The text of --help; each {NAME} is filled in from the values the run itself uses.
constexpr std::string_view kUsage = R"(usage: zenk-replay [--OPTION VALUE | --OPTION=VALUE]...
       zenk-replay --help
Runs the game without a screen and prints a line after each frame,
  frame K tick MS offset SCROLL beeps N[ sprite X Y SPEEDX SPEEDY]...
'error CAPTION TEXT' for an error box, and 'closed' when the game closes.

  --exe-dir DIR       the game's folder, with its pictures (default: zenk-replay's own)
  --frames N          frames to run (default: {frames})
  --keys FILE         the keys down in each frame, as below (default: none down)
  --random-keys SEED  pseudo-random keys in place of --keys, as below
  --png DIR           every page shown, as DIR/frame-NNNN.png (default: none)
  --start-tick MS     the clock at the start (default: {start-tick})
  --idle-ms MS        the time from one turn of the message loop to the next,
                      1 to 1000 (default: {idle-ms})
  --lose K[,K...]     frames whose flip finds the screen lost (default: none)
  --lose-every N      and every Nth frame as well (default: none)
  --desktop-bpp BPP   the desktop's bits per pixel, 1 to 32 (default: {desktop-bpp})

The keys file: a regular file of at most {keys-bytes} bytes. Line K names the keys
down in frame K, separated by spaces: {key-names}. An empty line, and
every frame after the last line, has none down. A key on consecutive lines is
held, not pressed again. Lines may end in CR LF; a UTF-8 byte-order mark is skipped.

Random keys: one of {random-sets},
held for 1 to {longest-hold} frames, then the next. Each draw is the next number N of
splitmix64 started at SEED: the keys are entry N mod 8 of that list, the hold
1 + (N >> 3) mod {longest-hold}. The same SEED gives the same keys everywhere, and
nothing is kept, so a run may be of any length.

Exit status: {exit-write} a picture or the output could not be written, {exit-usage} bad arguments
or keys file, {exit-game} the game showed an error box (its text goes to stderr too),
0 otherwise.
)";

// Replaces each placeholder wherever it occurs, searching again from the start after each
// replacement. A value must therefore not contain its own placeholder, or the inner loop would
// never end.
std::string Filled(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string filled(text);
    for (const auto& [name, value] : values)
        for (std::size_t at; (at = filled.find(name)) != std::string::npos;)
            filled.replace(at, name.size(), value);
    return filled;
}

}  // namespace

std::string Usage() {
    // A default-constructed Options supplies the defaults shown, so the help text follows when
    // they change.
    const Options defaults;
    std::string randomSets;
    for (const KeySet keys : kRandomKeySets)
        randomSets += (randomSets.empty() ? "" : ", ") + KeyNames(keys, "+");
    using std::to_string;
    return Filled(kUsage, {{"{frames}", to_string(defaults.frames)},
                           {"{start-tick}", to_string(defaults.startTick)},
                           {"{idle-ms}", to_string(defaults.idleMs)},
                           {"{desktop-bpp}", to_string(defaults.desktopBpp)},
                           {"{keys-bytes}", to_string(kMaxKeysFileBytes)},
                           {"{key-names}", KeyNames(kEveryScriptKey)},
                           {"{random-sets}", randomSets},
                           {"{longest-hold}", to_string(kLongestRandomHold)},
                           {"{exit-write}", to_string(kExitWriteFailed)},
                           {"{exit-usage}", to_string(kExitUsage)},
                           {"{exit-game}", to_string(kExitGameError)}});
}

// The picture folder is made before the session exists, so one that cannot be made ends the run
// before the game has started or a line was written.
std::optional<std::string> Run(const Options& options, const Output& output) {
    if (!options.pngDir.empty()) MakePictureFolder(options.pngDir);
    Session session(options, output);
    return session.Run();
}

}  // namespace zenk::replay
