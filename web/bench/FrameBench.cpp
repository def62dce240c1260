// SPDX-License-Identifier: Zlib
// The game's frame timed the same way natively and in WebAssembly, so that the two can be set
// side by side: the frame of bench/bench_present's BM_Frame (flip, move, compose on the
// headless host, then the page converted to 32-bit pixels), in a plain loop rather than
// Google Benchmark, which is not built for WebAssembly. Prints `frame_seconds S`, the median
// over rounds of the mean frame time, and `convert_seconds S`, the conversion's part of it in
// the same round.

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

// Seconds per frame: the whole frame, and the conversion in it.
struct Times {
    double frame = 0;
    double convert = 0;
};

// One run of the game from its data folder: every pass of the message loop makes a frame,
// because the clock moves a frame's interval at every reading.
Times Round() {
    zenk::HeadlessHost host(std::string(ZENK_DATA_DIR) + "/Salvek1");
    host.SetKeepPages(false);
    host.SetMillisecondsStep(30);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kWidth) * kHeight);
    const zenk::PageLookup lookup = zenk::ArgbLookup(zenk::DisplayPalette());
    Clock::duration converting{};
    host.SetPresentHook([&](const zenk::Page& page) {
        const Clock::time_point before = Clock::now();
        zenk::ConvertPage(page, lookup, screen.data(), kWidth * 4, kWidth, kHeight);
        converting += Clock::now() - before;
    });
    int passes = 0;
    Clock::time_point start;
    Clock::time_point end;
    host.SetPollHook([&] {
        ++passes;
        if (passes == kWarmUpFrames) {
            start = Clock::now();
            converting = {};
        }
        if (passes == kWarmUpFrames + kFramesPerRound) {
            end = Clock::now();
            zenk::Application->Terminate();
        }
    });
    zenk::Salvek1();
    if (!host.ErrorBoxes().empty()) {
        std::fprintf(stderr, "frame bench: %s\n", host.ErrorBoxes().front().text.c_str());
        return {};
    }
    const auto perFrame = [](Clock::duration total) {
        return std::chrono::duration<double>(total).count() / kFramesPerRound;
    };
    return {perFrame(end - start), perFrame(converting)};
}

}  // namespace

int main() {
    std::vector<Times> rounds;
    for (int i = 0; i < kRounds; ++i) rounds.push_back(Round());
    std::sort(rounds.begin(), rounds.end(),
              [](const Times& a, const Times& b) { return a.frame < b.frame; });
    if (rounds.front().frame <= 0) return 1;
    const Times& median = rounds[rounds.size() / 2];
    std::printf("frame_seconds %.9f\nconvert_seconds %.9f\n", median.frame, median.convert);
    return 0;
}
