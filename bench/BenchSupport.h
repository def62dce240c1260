#pragma once
// What the benchmarks share: the ratio lines they end with, the game's pictures, a display in
// the game's mode, and the same pictures as SDL surfaces.
//
// Every program runs its pairs in one process (interleaved when asked), takes the median of
// the repetitions and ends with one `ratio NAME VALUE` line per comparison: the peer's time
// over ours for the same work, so above 1 means we are faster.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "platform/host/HeadlessHost.h"

namespace zenk::bench {

// Median real time of each benchmark, in seconds, by its name ("BM_Name" or "BM_Name/arg").
class MedianTimes {
public:
    void Add(const std::string& name, double seconds) { seconds_[name].push_back(seconds); }
    // 0 when the benchmark did not run.
    [[nodiscard]] double Seconds(const std::string& name) const;
    [[nodiscard]] const std::map<std::string, std::vector<double>>& All() const { return seconds_; }

private:
    std::map<std::string, std::vector<double>> seconds_;  // every repetition, by name
};

struct Ratio {
    std::string name;
    // The value from the medians; not printed when it is not a positive number.
    std::function<double(const MedianTimes&)> value;
};

// The peer's median over ours.
[[nodiscard]] Ratio PeerOverOurs(const std::string& name, const std::string& ours,
                                 const std::string& peer);

// Runs the registered benchmarks, then prints a table of their medians and the ratio lines.
int RunAndPrintRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// --- the game's pictures ---
inline constexpr std::int32_t kPageWidth = 640;
inline constexpr std::int32_t kPageHeight = 480;
[[nodiscard]] std::string DataFile(const std::string& name);  // in the source tree's data/
// A folder for pictures made here; removed at exit.
[[nodiscard]] const std::string& ScratchFolder();

// A HeadlessHost's display in 640 x 480 x 8 with a flipping primary; lives on the host.
class Display {
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    [[nodiscard]] IDirectDraw* DirectDraw() const { return directDraw_; }
    [[nodiscard]] IDirectDrawSurface* BackBuffer() const { return backBuffer_; }
    // An off-screen surface; the caller releases it.
    [[nodiscard]] IDirectDrawSurface* MakeSurface(std::int32_t width, std::int32_t height) const;
    // The bitmap file loaded and copied into a new surface through the GDI, as a sprite loads
    // its picture. The caller releases it.
    [[nodiscard]] IDirectDrawSurface* LoadSurface(const std::string& file) const;

private:
    IDirectDraw* directDraw_ = nullptr;      // owned
    IDirectDrawSurface* primary_ = nullptr;  // owned, with the back buffer
    IDirectDrawSurface* backBuffer_ = nullptr;
};

// --- SDL's side ---
// SDL's video on the dummy driver, for the process.
void StartSdlVideo();
// The display palette as an SDL palette, one for the process.
[[nodiscard]] SDL_Palette* SdlDisplayPalette();
// An 8-bit SDL surface in the display palette holding a copy of the surface's pixels.
[[nodiscard]] SDL_Surface* SdlCopy(const IDirectDrawSurface& surface);

// Scattered top-left corners for `count` pictures of the given size on the page, some of them
// partly off it, the same for every caller.
[[nodiscard]] std::vector<SDL_Point> ScatteredPositions(std::int32_t count, std::int32_t width,
                                                        std::int32_t height);

}  // namespace zenk::bench
