// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <optional>

#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tests/timing/X87Reference.h"
#include "timing/KsStopWatch.h"

namespace zenk {
namespace {

constexpr std::int64_t kTwoMegahertz = 2'000'000;

class StopWatchTest : public testing::HostTest {
protected:
    // A stopwatch built on a counter at `frequency` whose calibration pair sees `step` ticks.
    TKsStopWatch Make(std::int64_t frequency, std::int64_t step = 0) {
        host.SetCounterFrequency(frequency);
        host.SetCounterStep(step);
        TKsStopWatch watch;
        host.SetCounterStep(0);
        return watch;
    }

    // Start at an arbitrary reading, on the side of zero from which `ticks` later still fits,
    // and Stop `ticks` later.
    void Measure(TKsStopWatch& watch, std::int64_t ticks) {
        const std::int64_t start = ticks >= 0 ? -1'000'000'007 : 1'000'000'007;
        host.SetCounter(start);
        watch.Start();
        host.SetCounter(start + ticks);
        watch.Stop();
    }
};

TEST_F(StopWatchTest, CalibrationIsTheOverheadAndSubtractsToZero) {
    struct Case {
        std::int64_t frequency;
        std::int64_t step;
        long double overhead;
    };
    // 1.5 us rounds up to 2, so the subtracted reading is -0.5 and must come back as 0.
    for (const Case c :
         {Case{kTwoMegahertz, 0, 0}, Case{kTwoMegahertz, 2, 1}, Case{kTwoMegahertz, 3, 2},
          Case{kTwoMegahertz, 5, 2}, Case{1'000'000, 37, 37}}) {
        SCOPED_TRACE(c.step);
        const TKsStopWatch watch = Make(c.frequency, c.step);
        EXPECT_EQ(watch.Overhead(), c.overhead);
        EXPECT_EQ(watch.Elapsed(false), watch.Overhead());
        EXPECT_EQ(watch.Elapsed(true), 0);
    }
}

TEST_F(StopWatchTest, RoundsEachIntervalHalfToEven) {
    struct Case {
        std::int64_t frequency;
        std::int64_t ticks;
        std::int32_t plain;
    };
    for (const Case c :
         {Case{kTwoMegahertz, 5, 2}, Case{kTwoMegahertz, 7, 4}, Case{kTwoMegahertz, 3, 2},
          Case{kTwoMegahertz, 10, 5}, Case{kTwoMegahertz, 1, 0}, Case{kTwoMegahertz, -1, 0},
          Case{kTwoMegahertz, -3, -2}, Case{kTwoMegahertz, -5, -2},
          // 0.3 us a tick: 3 ticks are 0.9 (up), 5 are 1.5 (even: 2).
          Case{3'333'333, 3, 1}, Case{3'333'333, 5, 2},
          // Multiplying first keeps 1 tick at 3 MHz at 0.333..., not 0.
          Case{3'000'000, 2, 1}}) {
        SCOPED_TRACE(c.ticks);
        TKsStopWatch watch = Make(c.frequency);
        Measure(watch, c.ticks);
        EXPECT_EQ(watch.Elapsed(false), c.plain);
        EXPECT_EQ(watch.Elapsed(false), c.plain) << "Elapsed must not change the result";
    }
}

TEST_F(StopWatchTest, SubtractsTheOverheadBeforeRounding) {
    struct Case {
        std::int64_t step;  // calibration ticks at 2 MHz
        std::int64_t ticks;
        std::int32_t subtracted;
    };
    // Overhead 1: 2.5 - 1 = 1.5 -> 2 and 3.5 - 1 = 2.5 -> 2 (the rounded counts less 1 would
    // give 1 and 3); an interval shorter than the overhead goes negative.
    for (const Case c :
         {Case{2, 5, 2}, Case{2, 7, 2}, Case{2, 0, -1}, Case{8, 3, -2}, Case{8, -4, -6}}) {
        SCOPED_TRACE(c.ticks);
        TKsStopWatch watch = Make(kTwoMegahertz, c.step);
        Measure(watch, c.ticks);
        EXPECT_EQ(watch.Elapsed(true), c.subtracted);
    }
}

TEST_F(StopWatchTest, StartAfterStopIsNegative) {
    TKsStopWatch watch = Make(kTwoMegahertz);
    host.SetCounterStep(9);
    watch.Stop();
    watch.Start();
    EXPECT_EQ(watch.Elapsed(false), -4);  // -4.5 to even
}

TEST_F(StopWatchTest, ResultsMustRoundIntoTheInt32Range) {
    struct Case {
        std::int64_t frequency;
        std::int64_t ticks;
        std::optional<std::int32_t> result;  // empty: EInvalidOp
    };
    constexpr std::int64_t kTenMegahertz = 10'000'000;
    for (const Case c : {
             Case{kTenMegahertz, 21'474'836'474, 2'147'483'647},  // 2147483647.4
             Case{kTwoMegahertz, 4'294'967'293, 2'147'483'646},   // 2147483646.5
             Case{kTwoMegahertz, 4'294'967'295, std::nullopt},    // 2147483647.5 -> ...648
             Case{1'000'000, 2'147'483'648, std::nullopt},
             Case{kTwoMegahertz, -4'294'967'297, -2'147'483'647 - 1},  // -2147483648.5
             Case{kTenMegahertz, -21'474'836'486, std::nullopt},       // -2147483648.6
             Case{1'000'000, -2'147'483'649, std::nullopt},
             // Readings at both ends of the counter: still finite, far out of range.
             Case{1, INT64_MAX, std::nullopt},
         }) {
        SCOPED_TRACE(c.ticks);
        TKsStopWatch watch = Make(c.frequency);
        Measure(watch, c.ticks);
        if (c.result) {
            EXPECT_EQ(watch.Elapsed(false), *c.result);
        } else {
            EXPECT_THROW((void)watch.Elapsed(false), EInvalidOp);
            EXPECT_THROW((void)watch.Elapsed(true), EInvalidOp);
        }
    }
}

TEST_F(StopWatchTest, ZeroFrequencyFailsConstruction) {
    host.SetCounterFrequency(0);
    for (const std::int64_t step : {0, 1}) {
        host.SetCounterStep(step);
        EXPECT_THROW(TKsStopWatch{}, EZeroDivide);
    }
}

TEST_F(StopWatchTest, ResetRecalibratesWithTheFirstFrequency) {
    TKsStopWatch watch = Make(kTwoMegahertz, 2);
    host.SetCounterFrequency(1'000'000);
    host.SetCounterStep(6);
    watch.Reset();
    EXPECT_EQ(watch.Overhead(), 3);
    Measure(watch, 9);
    EXPECT_EQ(watch.Elapsed(false), 4);  // 4.5 to even
    EXPECT_EQ(watch.Elapsed(true), 2);   // 4.5 - 3 = 1.5
}

TEST_F(StopWatchTest, FailedResetKeepsTheOverhead) {
    TKsStopWatch watch = Make(1'000'000, 4);
    host.SetCounterStep(3'000'000'000);
    EXPECT_THROW(watch.Reset(), EInvalidOp);
    EXPECT_EQ(watch.Overhead(), 4);
}

#if LDBL_MANT_DIG == 64

// The stopwatch's former long double arithmetic, the same steps in the same order.
std::optional<std::int32_t> X87Elapsed(std::int64_t frequency, std::int64_t start,
                                       std::int64_t stop, long double overhead) {
    const long double ticks = static_cast<long double>(stop) - static_cast<long double>(start);
    return testing_x87::X87RoundToInt32(ticks * 1000000.0L / static_cast<long double>(frequency) -
                                        overhead);
}

TEST_F(StopWatchTest, MatchesTheX87ArithmeticOnRandomReadings) {
    testing_x87::RandomInt64 random(6);
    // Under 2^40 ticks, every bit length as likely.
    const auto shortTicks = [&] {
        return static_cast<std::int64_t>(random.Bits() >> (random.Bits() % 40 + 24));
    };
    for (int i = 0; i < 20'000; ++i) {
        // Half the frequencies real counters' (whose ratios to a million land on halves), the
        // rest any but zero, either sign; calibrations short enough not to wrap around.
        constexpr std::int64_t kReal[] = {1'000'000,  2'000'000,  3'000'000,     3'579'545,
                                          10'000'000, 14'318'180, 1'000'000'000, 2'400'000'000};
        const std::int64_t frequency =
            i % 2 == 0 ? kReal[random.Bits() % std::size(kReal)] : random.NextNonZero();
        const std::int64_t calibrationStart = random.Next() / 2;
        const std::int64_t step = shortTicks();
        const std::optional<std::int32_t> overhead =
            X87Elapsed(frequency, calibrationStart, calibrationStart + step, 0);
        SCOPED_TRACE(::testing::Message() << frequency << " Hz, calibration " << step);
        host.SetCounter(calibrationStart);
        if (!overhead) {
            EXPECT_THROW((void)Make(frequency, step), EInvalidOp);
            continue;
        }
        TKsStopWatch watch = Make(frequency, step);
        ASSERT_EQ(watch.Overhead(), *overhead);
        // Most intervals short, as real ones are, either way; the rest between any two readings.
        const std::int64_t start = random.Next() / 2;
        const std::int64_t ticks = (random.Bits() & 1) != 0 ? shortTicks() : -shortTicks();
        const std::int64_t stop = i % 4 != 3 ? start + ticks : random.Next();
        host.SetCounter(start);
        watch.Start();
        host.SetCounter(stop);
        watch.Stop();
        for (const bool subtract : {false, true}) {
            const std::optional<std::int32_t> expected =
                X87Elapsed(frequency, start, stop, subtract ? *overhead : 0);
            if (expected) {
                ASSERT_EQ(watch.Elapsed(subtract), *expected) << start << " to " << stop;
            } else {
                ASSERT_THROW((void)watch.Elapsed(subtract), EInvalidOp) << start << " to " << stop;
            }
        }
    }
}

#endif

}  // namespace
}  // namespace zenk
