// SPDX-License-Identifier: Zlib
// The same two jobs timed in the Linux build and in the Windows build under Wine, so that
// scripts/bench (bench/wine_vs_native.sh) can set them side by side: the game's ship drawn
// colour-keyed onto a 640 x 480 page (bench_blit's BM_Keyed_Ours) and the page converted into
// a 640 x 480 window-format buffer (bench_present's BM_PresentScaled/640/480). On the engine
// alone, so that the Windows build needs no SDL here. Before the timing it prints
// `pixels NAME CHECKSUM` for what each job leaves, which both builds must agree on, and
// `cpu LEVEL`, the dispatch level the run took.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/BenchDisplay.h"
#include "display/Palette.h"
#include "host/Cpu.h"
#include "host/PageConvert.h"

namespace zenk::bench {
namespace {

constexpr std::int32_t kShipX = 288;
constexpr std::int32_t kShipY = 216;
constexpr unsigned kBackdropSeed = 2;
constexpr unsigned kPageSeed = 5;

Display* gDisplay = nullptr;

// FNV-1a over the bytes: enough to tell two builds' pixels apart.
std::uint64_t Checksum(const void* bytes, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<const std::uint8_t*>(bytes)[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool BltShip(IDirectDrawSurface* ship) {
    return gDisplay->BackBuffer()->BltFast(kShipX, kShipY, ship, nullptr,
                                           DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) == DD_OK;
}

void BM_KeyedShip(benchmark::State& state) {
    const Ref<IDirectDrawSurface> ship = gDisplay->KeyedShip();
    for (auto _ : state) {
        if (!BltShip(ship.Get())) state.SkipWithError("BltFast failed");
        benchmark::ClobberMemory();
    }
}

// The page and the window-format buffer it is converted into.
struct Present {
    std::vector<std::uint8_t> pixels = Noise(kPageSeed);
    PageLookup lookup = ArgbLookup(DisplayPalette());
    std::vector<std::uint32_t> target =
        std::vector<std::uint32_t>(static_cast<std::size_t>(kPageWidth) * kPageHeight);

    void Convert() {
        const Page page{pixels.data(), kPageWidth, kPageHeight, kPageWidth, &DisplayPalette()};
        ConvertPage(page, lookup, target.data(), kPageWidth * 4, kPageWidth, kPageHeight);
    }
};

void BM_Present640(benchmark::State& state) {
    Present present;
    for (auto _ : state) {
        present.Convert();
        benchmark::ClobberMemory();
    }
}

void PrintChecksums() {
    Fill(*gDisplay->BackBuffer(), Noise(kBackdropSeed));
    if (!BltShip(gDisplay->KeyedShip().Get())) std::fputs("BltFast failed\n", stderr);
    const std::vector<std::uint8_t> page = Pixels(*gDisplay->BackBuffer());
    Present present;
    present.Convert();
    std::printf("cpu %s\n", CpuLevelName(ChosenCpuLevel()));
    std::printf("pixels keyed_ship %016llx\n",
                static_cast<unsigned long long>(Checksum(page.data(), page.size())));
    std::printf("pixels present_640 %016llx\n",
                static_cast<unsigned long long>(Checksum(
                    present.target.data(), present.target.size() * sizeof(std::uint32_t))));
    std::fflush(stdout);
}

BENCHMARK(BM_KeyedShip);
BENCHMARK(BM_Present640)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    zenk::HeadlessHost host;
    zenk::bench::Display display;
    zenk::bench::gDisplay = &display;
    zenk::bench::PrintChecksums();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
