// SPDX-License-Identifier: Zlib
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "display/Palette.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/SysUtils.h"

namespace zenk::bench {

namespace {

// Checks that paired benchmarks do the same work, collects their times and reduces them to medians
// and ratios, and builds the SDL surfaces the peers draw with. RunAndPrintRatios drives it:
// outputs are compared first, then RatioReporter fills a RunTimes during the run, and each Ratio
// computes its value from that afterwards. Ratios carry benchmark names, not times, so they can be
// built before anything has run. Pairing rests on the "at" counter that Stamp writes and the
// reporter reads back; without it a paired quotient is 0 and its line is left out.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // With an even count, middle is the upper of the two central values: 1, 2, 4, 9 gives (2 + 4)
    // / 2 = 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

double RunTimes::Seconds(const std::string& name) const {
    std::vector<double> seconds;
    if (const auto found = samples_.find(name); found != samples_.end())
        for (const Sample& sample : found->second) seconds.push_back(sample.seconds);
    return Median(std::move(seconds));
}

double RunTimes::Fastest(const std::string& name) const {
    const auto found = samples_.find(name);
    // The empty case must leave here, because min_element would return end(), which can't be
    // dereferenced.
    if (found == samples_.end() || found->second.empty()) return 0;
    return std::min_element(found->second.begin(), found->second.end(),
                            [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; })
        ->seconds;
}

double RunTimes::PairedQuotient(const std::string& numerator,
                                const std::string& denominator) const {
    const auto top = samples_.find(numerator);
    const auto bottom = samples_.find(denominator);
    // An empty numerator list would leave min_element nothing to point at. An empty denominator
    // list needs no test: it yields no quotients, and Median turns that into 0.
    if (top == samples_.end() || bottom == samples_.end() || top->second.empty()) return 0;
    const auto unstamped = [](const Sample& sample) { return sample.at < 0; };
    // One unstamped repetition on either side voids the whole quotient, since its neighbour in
    // time can't be found.
    if (std::any_of(top->second.begin(), top->second.end(), unstamped) ||
        std::any_of(bottom->second.begin(), bottom->second.end(), unstamped))
        return 0;
    std::vector<double> quotients;
    // If our run ended at 10 s and took 2 ms, and the peer's ended at 9 s (6 ms) and 14 s (8 ms),
    // the one at 9 s is nearest and the quotient is 3. One numerator run may serve several
    // denominators.
    for (const Sample& own : bottom->second) {
        const Sample& nearest = *std::min_element(
            top->second.begin(), top->second.end(), [&own](const Sample& a, const Sample& b) {
                return std::abs(a.at - own.at) < std::abs(b.at - own.at);
            });
        if (own.seconds > 0) quotients.push_back(nearest.seconds / own.seconds);
    }
    return Median(std::move(quotients));
}

std::vector<std::string> RunTimes::Names() const {
    std::vector<std::string> names;
    // The map iterates in key order, so the table is sorted by name, not by order of running.
    for (const auto& entry : samples_) names.push_back(entry.first);
    return names;
}

std::size_t RunTimes::Runs(const std::string& name) const {
    const auto found = samples_.find(name);
    return found == samples_.end() ? 0 : found->second.size();
}

void Stamp(benchmark::State& state) {
    // The steady clock is not moved by changes to the system time, so distances between stamps
    // hold. A plain counter is reported as set, not divided by time or iterations.
    state.counters["at"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Ratio PeerOverOurs(const std::string& name, const std::string& ours, const std::string& peer,
                   std::function<Outputs()> outputs) {
    // The peer is the numerator, so a slower peer gives more than 1. The names are captured by
    // value because the function outlives this call.
    return {name, [ours, peer](const RunTimes& times) { return times.PairedQuotient(peer, ours); },
            std::move(outputs)};
}

Ratio FloorOverOurs(const std::string& name, const std::string& ours,
                    const std::vector<std::string>& floors) {
    return {name,
            [ours, floors](const RunTimes& times) {
                double fastest = 0;
                for (const std::string& floor : floors) {
                    const double ratio = times.PairedQuotient(floor, ours);
                    // Zero means no usable ratio, both in fastest and from PairedQuotient, so a
                    // floor that did not run is passed over: 0, 0.8 and 0.5 give 0.5.
                    if (ratio > 0 && (fastest == 0 || ratio < fastest)) fastest = ratio;
                }
                return fastest;
            },
            {}};
}

namespace {

// Collects every repetition's real time per iteration; the table and the ratios come after.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        std::cout << "benchmarks on " << context.cpu_info.num_cpus << " CPUs at "
                  << context.cpu_info.cycles_per_second / 1e6 << " MHz\n";
        // Returning false would stop the library from running any benchmark.
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as the mean over repetitions also arrive here and would be counted
            // as further samples.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Built from function and arguments alone, without suffixes such as the repetition
            // count, so that it matches the names the ratios look up.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            const auto at = run.counters.find("at");
            // The adjusted time is per iteration in the benchmark's own unit, and the multiplier
            // is that unit's count per second: 250 us / 1e6 = 0.00025 s.
            times_.Add(name,
                       run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit),
                       at != run.counters.end() ? at->second.value : -1);
        }
    }
    [[nodiscard]] const RunTimes& Times() const { return times_; }

private:
    RunTimes times_;
};

std::string Readable(double seconds) {
    std::ostringstream text;
    // Nanoseconds are printed whole, larger units with one decimal: 4.2e-7 gives "420 ns" and
    // 0.0021 gives "2.1 ms".
    text << std::fixed << std::setprecision(seconds < 1e-6 ? 0 : 1);
    if (seconds < 1e-6) {
        text << seconds * 1e9 << " ns";
    } else if (seconds < 1e-3) {
        text << seconds * 1e6 << " us";
    } else {
        text << seconds * 1e3 << " ms";
    }
    return text.str();
}

void PrintTable(const RunTimes& times) {
    std::cout << std::left << std::setw(34) << "benchmark" << std::right << std::setw(12)
              << "median" << std::setw(12) << "fastest" << std::setw(6) << "runs"
              << "\n";
    for (const std::string& name : times.Names()) {
        std::cout << std::left << std::setw(34) << name << std::right << std::setw(12)
                  << Readable(times.Seconds(name)) << std::setw(12) << Readable(times.Fastest(name))
                  << std::setw(6) << times.Runs(name) << "\n";
    }
}

// Whether the pair's two sides left the same pixels; says where they part when not.
bool SameOutputs(const Ratio& ratio) {
    if (!ratio.outputs) return true;
    const Outputs outputs = ratio.outputs();
    // Two empty outputs count as a failure, so a pair that produced no pixels can't pass as equal.
    if (outputs.ours == outputs.peer && !outputs.ours.empty()) return true;
    // Stops at the end of the shorter side, so 100 and 80 bytes that agree as far as they go are
    // said to differ at byte 80.
    const auto parted = std::mismatch(outputs.ours.begin(), outputs.ours.end(),
                                      outputs.peer.begin(), outputs.peer.end());
    std::cerr << "pair " << ratio.name << ": ours and the peer's pixels differ ("
              << outputs.ours.size() << " and " << outputs.peer.size()
              << " bytes, first difference at byte " << parted.first - outputs.ours.begin()
              << ")\n";
    return false;
}

void RemoveScratch() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a failed removal does not
    // change the exit code. ScratchFolder creates the folder if nothing has used it yet.
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

int RunAndPrintRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    // Takes the library's own flags out of argv, so whatever is left for the next check is
    // unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool allSame = true;
    // SameOutputs stands left of && so that every pair is checked and named, even after one has
    // failed.
    for (const Ratio& ratio : ratios) allSame = SameOutputs(ratio) && allSame;
    if (!allSame) {
        RemoveScratch();
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter.Times());
    for (const Ratio& ratio : ratios) {
        const double value = ratio.value(reporter.Times());
        // NaN fails this comparison too, so it is not printed either.
        if (value > 0)
            std::cout << ratio.kind << " " << ratio.name << " " << std::fixed
                      << std::setprecision(2) << value << "\n";
    }
    RemoveScratch();
    return 0;
}

const std::string& ScratchFolder() {
    // Made on the first call and kept for the process; after RemoveScratch the same path is
    // returned but not created again. The process id keeps concurrent runs apart.
    static const std::string folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("zenk-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

void LoadJpegOntoPage(benchmark::State& state, const std::string& file) {
    HeadlessHost host;
    host.SetDesktopBitsPerPixel(32);
    TBitmap background;
    background.SetWidth(kPageWidth);
    background.SetHeight(kPageHeight);
    for (auto _ : state) {
        // The try block is inside the timed loop so that a refused file's throw and catch are
        // counted. Exceptions of other types leave the function.
        try {
            TJPEGImage jpeg;
            jpeg.LoadFromFile(file);
            background.Canvas()->Draw(0, 0, jpeg);
        } catch (const EJPEG&) {
        }
        // Makes the drawn pixels count as used, so the compiler can't drop the work.
        benchmark::DoNotOptimize(background.ScanLine(0));
    }
    Stamp(state);
}

void StartSdlVideo() {
    // SDL reads the variable when video starts, so it must be set before the init call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(SDL_GetError());
}

SDL_Palette* SdlDisplayPalette() {
    // Surfaces take their own references to the palette, and the one from allocation is never
    // released, so freeing surfaces can't destroy it.
    static SDL_Palette* const palette = [] {
        SDL_Palette* made = SDL_AllocPalette(256);
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i) {
            // Entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699
            // becomes 0x33, 0x66, 0x99.
            const std::uint32_t rgb = DisplayPalette()[i];
            colours[i] = {static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                          static_cast<Uint8>(rgb), SDL_ALPHA_OPAQUE};
        }
        SDL_SetPaletteColors(made, colours, 0, 256);
        return made;
    }();
    return palette;
}

SDL_Surface* SdlCopy(const IDirectDrawSurface& surface) {
    return SdlIndexed(Pixels(surface), surface.Width(), surface.Height());
}

SDL_Surface* SdlIndexed(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                        std::int32_t height) {
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    if (copy == nullptr) throw std::runtime_error(SDL_GetError());
    // Sharing one palette lets SDL blit between these surfaces without remapping, so indices
    // arrive unchanged and can be compared with ours. The caller frees the surface.
    SDL_SetSurfacePalette(copy, SdlDisplayPalette());
    UnpackRows(pixels, copy->pixels, copy->pitch, static_cast<std::size_t>(width), height);
    return copy;
}

std::vector<std::uint8_t> Pixels(const SDL_Surface& surface) {
    // The row's bytes depend on the format: 640 pixels take 640 bytes when indexed and 1920 as
    // RGB24.
    return PackedRows(surface.pixels, surface.pitch,
                      static_cast<std::size_t>(surface.w) * surface.format->BytesPerPixel,
                      surface.h);
}

std::vector<std::uint8_t> Rgb24(SDL_Surface& surface) {
    // Converts into a temporary surface, looking indexed pixels up in their palette; the argument
    // keeps its format.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGB24, 0);
    if (rgb == nullptr) throw std::runtime_error(SDL_GetError());
    std::vector<std::uint8_t> pixels = Pixels(*rgb);
    SDL_FreeSurface(rgb);
    return pixels;
}

std::vector<SDL_Point> ScatteredPositions(std::int32_t count, std::int32_t width,
                                          std::int32_t height) {
    // The fixed seed gives both sides of a pair the same positions in the same order, which
    // matters where pictures overlap.
    std::mt19937 random(2024);
    // Up to three quarters of a picture may hang over any edge.
    std::uniform_int_distribution<std::int32_t> xs(-width * 3 / 4, kPageWidth - width / 4);
    // For a 64 x 48 picture x runs from -48 to 624 and y from -36 to 468, so at least 16 columns
    // and 12 rows stay on the page.
    std::uniform_int_distribution<std::int32_t> ys(-height * 3 / 4, kPageHeight - height / 4);
    std::vector<SDL_Point> positions(static_cast<std::size_t>(count));
    for (SDL_Point& p : positions) p = {xs(random), ys(random)};
    return positions;
}

}  // namespace zenk::bench
