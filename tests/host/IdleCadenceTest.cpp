// SPDX-License-Identifier: Zlib
// The idle wait's cadence against the message loop with the game's rule in it: a frame at the
// first idle call at least its interval after the last one. Every frame must start at its due
// millisecond unless a wait itself ended late, and between frames of a steady cadence the loop
// must wait once a frame, not once a millisecond.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "host/IdleCadence.h"

namespace zenk::testing {
namespace {

constexpr int kFrames = 100;
// The frames whose waits are counted: the last ones, long after any change.
constexpr int kTail = 40;
// One wait a frame, and one more every probe.
constexpr int kTailWaitsKept = kTail + kTail / IdleCadence::kProbeEvery;

std::uint32_t Always30(int) { return 30; }

struct Case {
    const char* name;
    std::uint32_t start = 0;  // the clock at the first idle call
    // The handler's interval before frame n (frame 0 at the first call).
    std::function<std::uint32_t(int)> interval = Always30;
    std::map<int, std::uint32_t> lateWakes{};  // frame: how late the wait that reaches its due ends
    // Frame: how long after its idle call began the handler read the clock for it.
    std::map<int, std::uint32_t> lateReadings{};
    std::int64_t messageEvery = 0;  // ms between messages that end a wait; 0 for none
    std::uint32_t maxLate = 0;      // ms, of any frame
    int maxLateFrames = 0;
    bool keepsCadence = true;  // at the end one wait a frame, else one a millisecond
    int tailSteps = 0;         // waits more than one a frame allowed at the end
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

struct Outcome {
    std::uint32_t maxLate = 0;
    int lateFrames = 0;
    int tailTimedWaits = 0;  // over the last kTail frames, waits that a message did not end
    std::int64_t tailMs = 0;
};

Outcome Simulate(const Case& c) {
    IdleCadence cadence;
    std::map<int, std::uint32_t> lateWakes = c.lateWakes;
    Outcome run;
    std::int64_t t = 0;  // ms since the first idle call
    std::int64_t last = 0;
    std::int64_t tailFrom = -1;
    int made = 0;
    for (;;) {
        const std::int64_t due = last + c.interval(made);
        if (made == 0 || t >= due) {
            if (made > 0 && t > due) {
                run.maxLate = std::max(run.maxLate, static_cast<std::uint32_t>(t - due));
                ++run.lateFrames;
            }
            const auto reading = c.lateReadings.find(made);
            last = t + (reading == c.lateReadings.end() ? 0 : reading->second);
            cadence.Presented();
            if (++made == kFrames) break;
            if (made == kFrames - kTail) tailFrom = t;
        }
        const std::uint32_t clock = c.start + static_cast<std::uint32_t>(t);
        std::int64_t end = t + static_cast<std::uint32_t>(cadence.WaitUntil(clock) - clock);
        EXPECT_GT(end, t) << "a wait that ends before it begins";
        if (end >= last + c.interval(made) && lateWakes.count(made) != 0) {
            end += lateWakes[made];
            lateWakes.erase(made);
        }
        const std::int64_t message =
            c.messageEvery > 0 ? (t / c.messageEvery + 1) * c.messageEvery : end;
        if (message < end) {
            end = message;
        } else if (tailFrom >= 0) {
            ++run.tailTimedWaits;
        }
        t = end;
        cadence.Woke(c.start + static_cast<std::uint32_t>(t));
    }
    run.tailMs = last - tailFrom;
    return run;
}

class IdleCadenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(IdleCadenceTest, FramesStartOnTimeWithFewWakeUps) {
    const Case& c = GetParam();
    const Outcome run = Simulate(c);
    EXPECT_LE(run.maxLate, c.maxLate);
    EXPECT_LE(run.lateFrames, c.maxLateFrames);
    if (c.keepsCadence) {
        EXPECT_LE(run.tailTimedWaits, kTailWaitsKept + c.tailSteps);
    } else {
        EXPECT_GE(run.tailTimedWaits, run.tailMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cadences, IdleCadenceTest,
    ::testing::Values(
        Case{.name = "steady 30 ms"},
        Case{.name = "a clock that wraps", .start = 0xFFFFFFFFu - 2000},
        Case{.name = "messages between frames", .messageEvery = 7},
        Case{.name = "a late wake-up", .lateWakes = {{50, 3}}, .maxLate = 3, .maxLateFrames = 1},
        // Two late by a millisecond running, while the cadence is learnt, look like 31 ms: the
        // probe finds the frame due sooner.
        Case{.name = "late wake-ups while learning",
             .lateWakes = {{1, 1}, {2, 1}, {3, 1}},
             .maxLate = 1,
             .maxLateFrames = 3 + IdleCadence::kProbeEvery},
        // Found a millisecond after the wait foresaw it: one step more, and the cadence holds.
        Case{.name = "a frame made at 31 ms once",
             .interval = [](int n) -> std::uint32_t { return n == 70 ? 31 : 30; },
             .tailSteps = 1},
        Case{.name = "a clock read as it ticks", .lateReadings = {{70, 1}}, .tailSteps = 1},
        Case{.name = "presents that stop for half a second",
             .interval = [](int n) -> std::uint32_t { return n == 50 ? 500 : 30; }},
        Case{.name = "a slower cadence",
             .interval = [](int n) -> std::uint32_t { return n < 40 ? 30 : 45; }},
        // With no message to show it, the handler is called only at the old cadence until the
        // probe.
        Case{.name = "a faster cadence",
             .interval = [](int n) -> std::uint32_t { return n < 40 ? 30 : 20; },
             .maxLate = 10,
             .maxLateFrames = IdleCadence::kProbeEvery},
        Case{.name = "presents at irregular times",
             .interval = [](int n) -> std::uint32_t { return 20 + n * 7 % 23; },
             .keepsCadence = false}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace zenk::testing
