#pragma once
// The unchanged game, run on the headless host from a script, reporting what happened.
//
// The clock starts at `startTick` and moves `idleMs` at each turn of the message loop, so the
// game's 30 ms frame gate really runs. Keys are held frame by frame; the primary surface can be
// made to report itself lost at chosen frames. After each frame one line is reported:
//   frame K tick T offset S beeps B[ sprite X Y SPEEDX SPEEDY]...
// an error box as `error CAPTION TEXT` when it would be shown, and `closed` when the game
// closes its main form. The run stops after `frames` frames, when the game closes, or when one
// simulated second passes without a frame.

#include <cstdint>
#include <functional>
#include <istream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::replay {

// The keys held in one frame, a bit each, in the order of kScriptKeys.
using KeySet = std::uint8_t;

// The keys a script names, by name and virtual-key code.
struct ScriptKey {
    const char* name;
    std::int32_t virtualKey;
};
extern const ScriptKey kScriptKeys[5];

struct Options {
    std::string exeDir;                           // the game's folder, where its data lies
    int frames = 100;
    std::vector<KeySet> keys;                     // keys[K - 1]: held in frame K
    std::string pngDir;                           // empty: no pictures
    std::uint32_t startTick = 1000;
    std::uint32_t idleMs = 1;
    std::set<int> lose;                           // frames whose flip finds the primary lost
    std::int32_t desktopBpp = 32;
};

// A command line or key script that cannot be used; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of `zenk-replay [--exe-dir DIR] [--frames N] [--keys FILE] [--png DIR]
// [--start-tick MS] [--idle-ms MS] [--lose K[,K...]] [--desktop-bpp BPP]`.
[[nodiscard]] Options ParseArguments(const std::vector<std::string>& arguments,
                                     const std::string& defaultExeDir);

// Line K lists the keys held during frame K: Left, Right, Up, Down, Escape, separated by
// spaces; an empty line holds none.
[[nodiscard]] std::vector<KeySet> ParseKeys(std::istream& script);

[[nodiscard]] std::string Usage();

using Output = std::function<void(std::string_view line)>;

void Run(const Options& options, const Output& output);

}  // namespace zenk::replay
