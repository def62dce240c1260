// SPDX-License-Identifier: Zlib
#include "timing/KsStopWatch.h"

#include "platform/SysUtils.h"
#include "platform/System.h"

namespace zenk {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

TKsStopWatch::TKsStopWatch() {
    QueryFrequency();
    Reset();
}

void TKsStopWatch::QueryFrequency() { QueryPerformanceFrequency(&FFrequency); }

void TKsStopWatch::Reset() {
    Start();
    Stop();
    FOverhead = TExtended(Elapsed(false));
}

void TKsStopWatch::Start() { QueryPerformanceCounter(&FStartCount); }

void TKsStopWatch::Stop() { QueryPerformanceCounter(&FStopCount); }

long double TKsStopWatch::Overhead() const {
    // A whole count within int32, so the rounding is exact and cannot fail.
    return FOverhead.RoundToInt32();
}

std::int32_t TKsStopWatch::Elapsed(bool subtractOverhead) const {
    // Checked first so that a zero frequency is a division by zero even when no tick passed,
    // where the division alone would call 0/0 an invalid operation. With a non-zero divisor
    // every step below stays finite, because the readings are int64 and the overhead a whole
    // int32 count.
    if (FFrequency == 0) throw EZeroDivide();
    const TExtended overhead = subtractOverhead ? FOverhead : TExtended();
    const TExtended ticks = TExtended(FStopCount) - TExtended(FStartCount);
    const TExtended microseconds =
        ticks * TExtended(kMicrosecondsPerSecond) / TExtended(FFrequency) - overhead;
    return microseconds.RoundToInt32();
}

}  // namespace zenk
