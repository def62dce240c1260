// SPDX-License-Identifier: Zlib
#pragma once
// What the benchmarks share: the ratio lines they end with, the game's pictures, a display in
// the game's mode, and the same pictures as SDL surfaces. Every program runs its pairs in one
// process (interleaved when asked) and ends with one `ratio NAME VALUE` line per comparison: the
// peer's time over ours for the same work, the median over repetitions paired in time, so above 1
// means we are faster. Before any timing, both sides of every pair do their work once and must
// leave the same pixels: a peer that does less, or other work, would make the ratio meaningless.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchDisplay.h"

namespace zenk::bench {

// The real time of every repetition of each benchmark, by its name ("BM_Name" or
// "BM_Name/arg"), with when it ended.
class RunTimes {
public:
    // `at`: when the repetition ended, in seconds (Stamp); negative when it was not stamped.
    void Add(const std::string& name, double seconds, double at) {
        samples_[name].push_back({seconds, at});
    }
    // The median; 0 when the benchmark did not run.
    [[nodiscard]] double Seconds(const std::string& name) const;
    [[nodiscard]] double Fastest(const std::string& name) const;
    // The median, over the repetitions of `denominator`, of the time of the repetition of
    // `numerator` that ended nearest to it divided by its own. 0 when either did not run or a
    // repetition was not stamped.
    [[nodiscard]] double PairedQuotient(const std::string& numerator,
                                        const std::string& denominator) const;
    [[nodiscard]] std::vector<std::string> Names() const;
    [[nodiscard]] std::size_t Runs(const std::string& name) const;

private:
    struct Sample {
        double seconds;
        double at;
    };
    std::map<std::string, std::vector<Sample>> samples_;
};

// Marks the repetition with the moment it ended. A ratio pairs each of our repetitions with
// the peer's that ran nearest to it, so that on a machine whose speed drifts for seconds at a
// time both sides of a pair meet the same conditions; that needs the repetitions interleaved
// (--benchmark_enable_random_interleaving, as scripts/bench runs them). Every benchmark of a
// pair that a ratio reads calls it after its loop.
void Stamp(benchmark::State& state);

// What the two sides of a pair left, in one format, to be compared byte for byte.
struct Outputs {
    std::vector<std::uint8_t> ours;
    std::vector<std::uint8_t> peer;
};

struct Ratio {
    std::string name;
    // The value from the runs; not printed when it is not a positive number.
    std::function<double(const RunTimes&)> value;
    // Both sides' pixels, made once before the timing; empty for a floor or a budget, which
    // make none.
    std::function<Outputs()> outputs;
    // What the line is: "ratio", or "figure" for a value that is not a peer's time over ours.
    const char* kind = "ratio";
};

// The peer's time over ours, repetition by repetition (PairedQuotient), for a peer that
// leaves the same pixels as ours.
[[nodiscard]] Ratio PeerOverOurs(const std::string& name, const std::string& ours,
                                 const std::string& peer, std::function<Outputs()> outputs);
// The same for a floor: less work than ours (the bytes we write, written without looking
// anything up) with no pixels to compare. Of several ways to write them, the fastest is the
// floor: the smallest of their ratios.
[[nodiscard]] Ratio FloorOverOurs(const std::string& name, const std::string& ours,
                                  const std::vector<std::string>& floors);

// Checks every pair's outputs, then runs the registered benchmarks and prints a table of their
// medians and the ratio lines. A pair whose sides disagree is named on stderr, and the run
// ends with 1 before any timing.
int RunAndPrintRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// Times the game's background load: the JPEG file loaded and drawn onto a 640 x 480 bitmap
// as the game draws it, on a 32-bit desktop; a file the loader refuses costs its refusal.
void LoadJpegOntoPage(benchmark::State& state, const std::string& file);
// A folder for pictures made here; removed at exit.
[[nodiscard]] const std::string& ScratchFolder();

// --- SDL's side ---
// SDL's video on the dummy driver, for the process.
void StartSdlVideo();
// The display palette as an SDL palette, one for the process.
[[nodiscard]] SDL_Palette* SdlDisplayPalette();
// An 8-bit SDL surface in the display palette holding a copy of the surface's pixels.
[[nodiscard]] SDL_Surface* SdlCopy(const IDirectDrawSurface& surface);
// An 8-bit SDL surface in the display palette holding packed rows of the given size.
[[nodiscard]] SDL_Surface* SdlIndexed(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                      std::int32_t height);
// The surface's pixels, packed rows, in its own format.
[[nodiscard]] std::vector<std::uint8_t> Pixels(const SDL_Surface& surface);
// The surface's pixels as packed red, green, blue bytes: a format both sides of a pair can
// be brought to when they keep pixels differently.
[[nodiscard]] std::vector<std::uint8_t> Rgb24(SDL_Surface& surface);

// Scattered top-left corners for `count` pictures of the given size on the page, some of them
// partly off it, the same for every caller.
[[nodiscard]] std::vector<SDL_Point> ScatteredPositions(std::int32_t count, std::int32_t width,
                                                        std::int32_t height);

}  // namespace zenk::bench
