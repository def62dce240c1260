// SPDX-License-Identifier: Zlib
#pragma once
// TKsStopWatch: intervals in whole microseconds on the high-resolution performance counter.
// Start and Stop only read the counter; all arithmetic happens in Elapsed, in 80-bit extended
// precision (TExtended, the same bits on every target), each step rounded to nearest with
// halves to even. It calibrates its own overhead (one Start followed at once by Stop) at
// construction and at every Reset, and Elapsed can subtract it before the final rounding.

#include <cstdint>

#include "platform/Classes.h"
#include "timing/Extended.h"

namespace zenk {

class TKsStopWatch : public TObject {
public:
    // Reads the frequency, once (Reset does not read it again), and calibrates; throws what
    // Reset throws, so EZeroDivide on a machine without a counter.
    TKsStopWatch();

    void QueryFrequency();
    // Recalibrates the overhead; leaves it as it was if the calibration interval fails.
    void Reset();
    void Start();
    void Stop();
    // Microseconds from the last Start to the last Stop, less the overhead if asked. EInvalidOp
    // when the result does not round into int32, EZeroDivide for a zero frequency; neither
    // changes a field.
    [[nodiscard]] std::int32_t Elapsed(bool subtractOverhead) const;

    // The calibrated overhead in microseconds; every target's long double holds it exactly.
    [[nodiscard]] long double Overhead() const;

private:
    TExtended FOverhead;           // calibrated overhead, a whole number of microseconds
    std::int64_t FFrequency = 0;   // counter ticks a second, read once
    std::int64_t FStartCount = 0;  // counter at the last Start
    std::int64_t FStopCount = 0;   // counter at the last Stop
};

}  // namespace zenk
