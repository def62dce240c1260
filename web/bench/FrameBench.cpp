// SPDX-License-Identifier: Zlib
// The game's frame timed the same way natively and in WebAssembly, so that the two can be set
// side by side: the frame of bench/bench_present's BM_Frame (flip, move, compose on the
// headless host, then the page converted to 32-bit pixels), in a plain loop rather than
// Google Benchmark, which is not built for WebAssembly. Prints `frame_seconds S`, the median
// over rounds of the mean frame time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/Palette.h"
#include "game/Salvek1.h"
#include "host/PageConvert.h"
#include "host/headless/HeadlessHost.h"
#include "platform/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWarmUpFrames = 30;
constexpr int kFramesPerRound = 400;
constexpr int kRounds = 9;

// One run of the game from its data folder: every pass of the message loop makes a frame,
// because the clock moves a frame's interval at every reading. Returns seconds per frame.
double Round() {
    zenk::HeadlessHost host(std::string(ZENK_DATA_DIR) + "/Salvek1");
    host.SetKeepPages(false);
    host.SetMillisecondsStep(30);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kWidth) * kHeight);
    const zenk::PageLookup lookup = zenk::ArgbLookup(zenk::DisplayPalette());
    host.SetPresentHook([&](const zenk::Page& page) {
        zenk::ConvertPage(page, lookup, screen.data(), kWidth * 4, kWidth, kHeight);
    });
    int passes = 0;
    Clock::time_point start;
    Clock::time_point end;
    host.SetPollHook([&] {
        ++passes;
        if (passes == kWarmUpFrames) start = Clock::now();
        if (passes == kWarmUpFrames + kFramesPerRound) {
            end = Clock::now();
            zenk::Application->Terminate();
        }
    });
    zenk::Salvek1();
    if (!host.ErrorBoxes().empty()) {
        std::fprintf(stderr, "frame bench: %s\n", host.ErrorBoxes().front().text.c_str());
        return 0;
    }
    return std::chrono::duration<double>(end - start).count() / kFramesPerRound;
}

}  // namespace

int main() {
    std::vector<double> rounds;
    for (int i = 0; i < kRounds; ++i) rounds.push_back(Round());
    std::sort(rounds.begin(), rounds.end());
    if (rounds.front() <= 0) return 1;
    std::printf("frame_seconds %.9f\n", rounds[rounds.size() / 2]);
    return 0;
}
