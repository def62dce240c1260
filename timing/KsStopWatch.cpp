#include "timing/KsStopWatch.h"

#include <cmath>
#include <limits>

#include "platform/SysUtils.h"
#include "platform/System.h"

namespace zenk {

// The arithmetic relies on the x87 extended format: int64 readings convert exactly and every
// step rounds to a 64-bit significand. It also relies on the default rounding mode (to
// nearest, halves to even), which nothing in the program changes.
static_assert(std::numeric_limits<long double>::digits == 64);

namespace {

constexpr long double kMicrosecondsPerSecond = 1000000.0L;
constexpr long double kLowestResult = std::numeric_limits<std::int32_t>::min();
constexpr long double kHighestResult = std::numeric_limits<std::int32_t>::max();

// The rounded count as an int32. Written so that NaN and infinities fail the test too.
std::int32_t ToInt32(long double rounded) {
    if (!(rounded >= kLowestResult && rounded <= kHighestResult)) throw EInvalidOp();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

TKsStopWatch::TKsStopWatch() {
    QueryFrequency();
    Reset();
}

void TKsStopWatch::QueryFrequency() { QueryPerformanceFrequency(&FFrequency); }

void TKsStopWatch::Reset() {
    Start();
    Stop();
    FOverhead = Elapsed(false);
}

void TKsStopWatch::Start() { QueryPerformanceCounter(&FStartCount); }

void TKsStopWatch::Stop() { QueryPerformanceCounter(&FStopCount); }

std::int32_t TKsStopWatch::Elapsed(bool subtractOverhead) const {
    // The only division; with a non-zero divisor every step below stays finite, because the
    // readings are int64 and the overhead a whole int32 count.
    if (FFrequency == 0) throw EZeroDivide();
    const long double overhead = subtractOverhead ? FOverhead : 0.0L;
    const long double ticks =
        static_cast<long double>(FStopCount) - static_cast<long double>(FStartCount);
    const long double microseconds =
        ticks * kMicrosecondsPerSecond / static_cast<long double>(FFrequency) - overhead;
    return ToInt32(std::nearbyint(microseconds));
}

}  // namespace zenk
