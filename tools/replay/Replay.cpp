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

const ScriptKey kScriptKeys[5] = {{"Left", Key::Left},
                                  {"Right", Key::Right},
                                  {"Up", Key::Up},
                                  {"Down", Key::Down},
                                  {"Escape", Key::Escape}};

namespace {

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

std::set<int> ParseFrameList(const std::string& text) {
    std::set<int> frames;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        frames.insert(ParseNumber("--lose", item, 1, std::numeric_limits<int>::max()));
    if (frames.empty()) throw UsageError("--lose takes frame numbers separated by commas");
    return frames;
}

// Why a keys file that could not be read is no keys file. Asked only after the failure, of the
// name alone: looking does not open, so a FIFO cannot make it wait.
std::string WhyUnreadable(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    return "it cannot be read";
}

std::vector<KeySet> ReadKeys(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

KeySet KeyNamed(std::string_view name, std::size_t line) {
    for (std::size_t i = 0; i < std::size(kScriptKeys); ++i)
        if (name == kScriptKeys[i].name) return static_cast<KeySet>(1u << i);
    throw UsageError("line " + std::to_string(line) + ": unknown key " + Quoted(name) +
                     " (known: Left Right Up Down Escape)");
}

KeySet KeysOnLine(std::string_view line, std::size_t number) {
    KeySet down = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (IsSpace(line[at])) {
            ++at;
            continue;
        }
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
        const std::uint8_t* row = page.pixels + static_cast<std::ptrdiff_t>(y) * page.pitch;
        for (std::int32_t x = 0; x < page.width; ++x) {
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
    return line;
}

// Drives one run: the host's hooks and the idle handler wrapped around the game's own.
class Session {
public:
    Session(const Options& options, const Output& output)
        : options_(options), output_(output), host_(options.exeDir + "/Salvek1") {
        host_.SetKeepPages(false);
        host_.SetDesktopBitsPerPixel(options.desktopBpp);
        host_.SetMilliseconds(options.startTick);
        host_.SetErrorHook([this](const HeadlessHost::ErrorBox& box) {
            Emit("error " + box.caption + " " + box.text);
        });
        host_.SetPresentHook([this](const Page& page) { SavePicture(page); });
        host_.SetPollHook([this] { BetweenTurns(); });
    }

    void Run() {
        Salvek1();
        if (failure_) throw WriteError(*failure_);
    }

private:
    // Each turn of the loop polls once: time passes, and the next frame's input is set up.
    void BetweenTurns() {
        if (turns_++ > 0) host_.AdvanceMilliseconds(options_.idleMs);
        WrapIdleHandler();
        if (made_ >= options_.frames || host_.Milliseconds() - lastFrameClock_ >= kQuietLimitMs) {
            Application->Terminate();
            return;
        }
        const auto next = static_cast<std::size_t>(made_);
        SetKeysDown(next < options_.keys.size() ? options_.keys[next] : KeySet{0});
        host_.SetPresentationLost(options_.lose.contains(made_ + 1));
    }

    // Only a change moves a key: one held on from the frame before is not pressed again.
    void SetKeysDown(KeySet down) {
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
        if (!current || current == wrapper_) return;
        game_ = current;
        Application->SetOnIdle(wrapper_);
    }

    void Idle(TObject* sender, bool& done) {
        const std::uint32_t before = Form1->LastTick();
        game_(sender, done);
        if (Form1->LastTick() == before) return;
        lastFrameClock_ = Form1->LastTick();
        Emit(FrameLine(++made_, host_, line_));
        // Only the game terminates from inside its idle handler: its main form was closed.
        if (Application->Terminated()) Emit("closed");
    }

    void SavePicture(const Page& page) {
        if (options_.pngDir.empty()) return;
        char name[32];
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
    const TIdleEvent wrapper_ = TIdleEvent::Bind(&idle_);
    std::string line_ = std::string(4096, ' ');  // the frame line, with room for many sprites
    int turns_ = 0;
    int made_ = 0;
    KeySet down_ = 0;
    std::uint32_t lastFrameClock_ = options_.startTick;
    std::optional<std::string> failure_;  // what could not be written
};

void MakePictureFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw WriteError("cannot make the picture folder " + folder + ": " + error.message());
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& arguments,
                       const std::string& defaultExeDir) {
    Options options;
    options.exeDir = defaultExeDir;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help") {
            options.help = true;
            return options;
        }
        if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
        const std::string& value = arguments[++i];
        if (option == "--exe-dir") {
            options.exeDir = value;
        } else if (option == "--frames") {
            options.frames = ParseNumber(option, value, 0, std::numeric_limits<int>::max());
        } else if (option == "--keys") {
            options.keys = ReadKeys(value);
        } else if (option == "--png") {
            options.pngDir = value;
        } else if (option == "--start-tick") {
            options.startTick = ParseNumber(option, value, std::uint32_t{0},
                                            std::numeric_limits<std::uint32_t>::max());
        } else if (option == "--idle-ms") {
            options.idleMs = ParseNumber(option, value, std::uint32_t{1}, std::uint32_t{1000});
        } else if (option == "--lose") {
            options.lose = ParseFrameList(value);
        } else if (option == "--desktop-bpp") {
            options.desktopBpp = ParseNumber(option, value, 1, 32);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    return options;
}

std::vector<KeySet> ParseKeys(std::string_view script) {
    std::vector<KeySet> frames;
    frames.reserve(static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')) + 1);
    for (std::size_t start = 0; start < script.size();) {
        const std::size_t end = std::min(script.find('\n', start), script.size());
        frames.push_back(KeysOnLine(script.substr(start, end - start), frames.size() + 1));
        start = end + 1;
    }
    return frames;
}

std::string Quoted(std::string_view text, std::size_t limit) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, limit)) {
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

std::string Usage() {
    return "usage: zenk-replay [--exe-dir DIR] [--frames N] [--keys FILE] [--png DIR]\n"
           "                   [--start-tick MS] [--idle-ms MS] [--lose K[,K...]]"
           " [--desktop-bpp BPP]\n"
           "       zenk-replay --help\n"
           "exit status: 0 the run was reported, " +
           std::to_string(kExitWriteFailed) +
           " a picture or the output could not be written,\n"
           "             " +
           std::to_string(kExitUsage) + " bad arguments or keys file\n";
}

void Run(const Options& options, const Output& output) {
    if (!options.pngDir.empty()) MakePictureFolder(options.pngDir);
    Session session(options, output);
    session.Run();
}

}  // namespace zenk::replay
