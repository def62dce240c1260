// SPDX-License-Identifier: Zlib
#pragma once
// The unchanged game, run on the headless host from a script, reporting what happened. The
// clock starts at `startTick` and moves `idleMs` at each turn of the message loop, so the
// game's 30 ms frame gate really runs; keys, scripted or drawn from a seed, go down and up frame
// by frame as a keyboard's would, and the primary surface can be made to report itself lost at
// chosen frames.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::replay {

// The keys down in one frame, a bit each, in the order of kScriptKeys.
using KeySet = std::uint8_t;

// The keys a script names, by name and virtual-key code.
struct ScriptKey {
    const char* name;
    std::int32_t virtualKey;
};
extern const ScriptKey kScriptKeys[5];

// The longest keys file read: a million frames holding all five keys ("Left Right Up Down
// Escape", 26 bytes a line) take 26 MB; longer runs take RandomKeys, which keeps nothing. A
// longer file is refused rather than cut short.
inline constexpr std::size_t kMaxKeysFileBytes = std::size_t{32} << 20;

// Keys for runs of any length, made frame by frame from a seed and the same on every machine:
// one of kRandomKeySets, drawn by splitmix64, held for 1 to kLongestRandomHold frames, then
// the next draw. Escape is never among them, so the game runs to the end.
extern const KeySet kRandomKeySets[8];
inline constexpr int kLongestRandomHold = 40;
class RandomKeys {
public:
    explicit RandomKeys(std::uint64_t seed) : state_(seed) {}

    // The keys down in the next frame.
    [[nodiscard]] KeySet Next();

private:
    std::uint64_t state_;  // splitmix64's counter
    KeySet held_ = 0;      // the last draw's keys
    int holdLeft_ = 0;     // frames that still hold them
};

struct Options {
    std::string exeDir;  // the game's folder, where its data lies
    int frames = 100;
    std::vector<KeySet> keys;                 // keys[K - 1]: down in frame K
    std::optional<std::uint64_t> randomKeys;  // the seed of RandomKeys, in place of `keys`
    std::string pngDir;                       // empty: no pictures
    std::uint32_t startTick = 1000;
    std::uint32_t idleMs = 1;
    std::set<int> lose;  // frames whose flip finds the primary lost
    int loseEvery = 0;   // and every loseEvery-th frame as well; 0: none
    std::int32_t desktopBpp = 32;
    bool help = false;  // --help: print the usage, run nothing
};

// A command line or key script that cannot be used; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture, its folder or a line of the output that cannot be written.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exit statuses of zenk-replay.
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitGameError = 3;  // the run was reported, and the game showed an error

// The options that Usage() lists, each as `--name VALUE` or `--name=VALUE`. The keys file is
// read here (only a regular file of at most kMaxKeysFileBytes), and --exe-dir must name a
// folder.
[[nodiscard]] Options ParseArguments(const std::vector<std::string>& arguments,
                                     const std::string& defaultExeDir);

// Line K lists the keys down during frame K: Left, Right, Up, Down, Escape, separated by
// spaces; an empty line has none down, and a UTF-8 byte-order mark before the first is skipped. A
// key on the first line, or on a line after one without it, is pressed at the start of that frame;
// on the lines after, it is held, not pressed again; it is released at the first line without it
// (and after the last line). So, as on a real keyboard, a press that no frame has queried yet still
// counts once after its release.
[[nodiscard]] std::vector<KeySet> ParseKeys(std::string_view script);

// The text quoted for a message: printable ASCII as it is, other bytes as \xNN, and at most
// `limit` bytes of it, then "...".
[[nodiscard]] std::string Quoted(std::string_view text, std::size_t limit = 40);

[[nodiscard]] std::string Usage();

// Receives each line; throws WriteError when it cannot keep it.
using Output = std::function<void(std::string_view line)>;

// Reports a line after each frame, `frame K tick T offset S beeps B[ sprite X Y SPEEDX
// SPEEDY]...`, an error box as `error CAPTION TEXT` when it would be shown, and `closed` when
// the game closes its main form. Stops after `frames` frames, when the game closes, or when one
// simulated second passes without a frame. Returns the first error box, as "CAPTION: TEXT",
// when the game showed one. Throws WriteError, after the lines so far, when a picture or a line
// cannot be written: a partial record would pass for a whole one.
std::optional<std::string> Run(const Options& options, const Output& output);

}  // namespace zenk::replay
