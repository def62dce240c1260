#include "tools/replay/Replay.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <string_view>

#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "platform/Forms.h"
#include "host/HeadlessHost.h"
#include "tools/pictures/PngWriter.h"

namespace zenk::replay {

const ScriptKey kScriptKeys[5] = {{"Left", VK_LEFT},
                                  {"Right", VK_RIGHT},
                                  {"Up", VK_UP},
                                  {"Down", VK_DOWN},
                                  {"Escape", VK_ESCAPE}};

namespace {

template <typename Number>
Number ParseNumber(const std::string& option, const std::string& text, Number lowest,
                   Number highest) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        throw UsageError(option + " takes a whole number from " + std::to_string(lowest) +
                         " to " + std::to_string(highest) + ", not '" + text + "'");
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

std::vector<KeySet> ReadKeys(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw UsageError("cannot read the keys file " + path);
    return ParseKeys(file);
}

KeySet KeyNamed(const std::string& name, int line) {
    for (std::size_t i = 0; i < std::size(kScriptKeys); ++i)
        if (name == kScriptKeys[i].name) return static_cast<KeySet>(1u << i);
    throw UsageError("unknown key '" + name + "' on line " + std::to_string(line) +
                     " of the keys file (known: Left Right Up Down Escape)");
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

// Formats the frame's line into `line` without allocating: a run may be millions of frames.
std::string_view FrameLine(int frame, const HeadlessHost& host, std::span<char> line) {
    int length = std::snprintf(line.data(), line.size(), "frame %d tick %u offset %d beeps %d",
                               frame, Form1->LastTick(), Form1->ScrollOffset(), host.Beeps());
    const TKsSpriteManager* sprites = Form1->Sprites();
    for (std::int32_t i = 0; sprites != nullptr && i < sprites->Count(); ++i) {
        const TKsSprite& s = *sprites->Items(i);
        const auto room = line.size() - static_cast<std::size_t>(length);
        const int more = std::snprintf(line.data() + length, room, " sprite %d %d %d %d", s.X(),
                                       s.Y(), s.SpeedX(), s.SpeedY());
        if (more < 0 || static_cast<std::size_t>(more) >= room) break;
        length += more;
    }
    return {line.data(), static_cast<std::size_t>(length)};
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
            output_("error " + box.caption + " " + box.text);
        });
        host_.SetPresentHook([this](const Page& page) { SavePicture(page); });
        host_.SetPollHook([this] { BetweenTurns(); });
    }

    void Run() { Salvek1(); }

private:
    // Each turn of the loop polls once: time passes, and the next frame's input is set up.
    void BetweenTurns() {
        if (turns_++ > 0) host_.AdvanceMilliseconds(options_.idleMs);
        WrapIdleHandler();
        if (made_ >= options_.frames ||
            host_.Milliseconds() - lastFrameClock_ >= kQuietLimitMs) {
            Application->Terminate();
            return;
        }
        host_.ReleaseAllKeys();
        const KeySet held = static_cast<std::size_t>(made_) < options_.keys.size()
                                ? options_.keys[static_cast<std::size_t>(made_)]
                                : KeySet{0};
        for (std::size_t i = 0; i < std::size(kScriptKeys); ++i)
            if ((held >> i & 1) != 0) host_.PressKey(kScriptKeys[i].virtualKey);
        host_.SetPresentationLost(options_.lose.contains(made_ + 1));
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
        output_(FrameLine(++made_, host_, line_));
        // Only the game terminates from inside its idle handler: its main form was closed.
        if (Application->Terminated()) output_("closed");
    }

    void SavePicture(const Page& page) {
        if (options_.pngDir.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", made_ + 1);
        pictures::WriteFileBytes(options_.pngDir + name, pictures::EncodePng(ToRgb(page)));
    }

    static constexpr std::uint32_t kQuietLimitMs = 1000;

    const Options& options_;
    const Output& output_;
    HeadlessHost host_;
    TIdleEvent game_;
    std::function<void(TObject*, bool&)> idle_ = [this](TObject* s, bool& d) { Idle(s, d); };
    const TIdleEvent wrapper_ = TIdleEvent::Bind(&idle_);
    std::array<char, 4096> line_{};  // room for a frame line with many sprites
    int turns_ = 0;
    int made_ = 0;
    std::uint32_t lastFrameClock_ = options_.startTick;
};

}  // namespace

Options ParseArguments(const std::vector<std::string>& arguments,
                       const std::string& defaultExeDir) {
    Options options;
    options.exeDir = defaultExeDir;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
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

std::vector<KeySet> ParseKeys(std::istream& script) {
    std::vector<KeySet> frames;
    std::string line;
    while (std::getline(script, line)) {
        KeySet& held = frames.emplace_back();
        std::stringstream names(line);
        std::string name;
        while (names >> name) held |= KeyNamed(name, static_cast<int>(frames.size()));
    }
    return frames;
}

std::string Usage() {
    return "usage: zenk-replay [--exe-dir DIR] [--frames N] [--keys FILE] [--png DIR]\n"
           "                   [--start-tick MS] [--idle-ms MS] [--lose K[,K...]]"
           " [--desktop-bpp BPP]\n";
}

void Run(const Options& options, const Output& output) {
    if (!options.pngDir.empty()) std::filesystem::create_directories(options.pngDir);
    Session session(options, output);
    session.Run();
}

}  // namespace zenk::replay
