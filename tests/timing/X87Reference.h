// SPDX-License-Identifier: Zlib
#pragma once
// What the stopwatch's arithmetic is checked against where long double is the x87's 80-bit
// format, and the random operands that those checks draw.

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>

#include "platform/SysUtils.h"
#include "timing/Extended.h"

namespace zenk::testing_x87 {

// int64 operands that reach the corners: the ends of the range, powers of two and their
// neighbours (whose products land on halves), and every bit length, either sign.
class RandomInt64 {
public:
    explicit RandomInt64(std::uint64_t seed) : random_(seed) {}

    std::int64_t Next();
    std::int64_t NextNonZero();
    std::uint64_t Bits() { return random_(); }

private:
    std::mt19937_64 random_;
};

#if LDBL_MANT_DIG == 64

enum class Fault { kNone, kInvalidOp, kZeroDivide, kOverflow };

// A result's bits, or the failure that came instead.
struct Outcome {
    Fault fault = Fault::kNone;
    std::uint16_t signExponent = 0;
    std::uint64_t significand = 0;
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

[[nodiscard]] long double ToLongDouble(TExtended value);
[[nodiscard]] Outcome BitsOf(long double value);
[[nodiscard]] Fault FaultOfRaisedFlags();

// The software operation's result, or the exception it raised.
template <class Operation>
Outcome SoftwareOutcome(Operation operation) {
    try {
        const TExtended result = operation();
        return {Fault::kNone, result.SignExponent(), result.Significand()};
    } catch (const EInvalidOp&) {
        return {Fault::kInvalidOp};
    } catch (const EZeroDivide&) {
        return {Fault::kZeroDivide};
    } catch (const EOverflow&) {
        return {Fault::kOverflow};
    }
}

// The x87 operation's result with its exceptions masked, or the first error flag it raised.
template <class Operation>
Outcome X87Outcome(Operation operation) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const volatile long double result = operation();
    const Fault fault = FaultOfRaisedFlags();
    return fault == Fault::kNone ? BitsOf(result) : Outcome{fault};
}

// The stopwatch's former conversion: the rounded count, or nothing for EInvalidOp.
[[nodiscard]] std::optional<std::int32_t> X87RoundToInt32(long double value);

#endif

}  // namespace zenk::testing_x87
