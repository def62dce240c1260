// SPDX-License-Identifier: Zlib
#include "tests/timing/X87Reference.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>

namespace zenk::testing_x87 {

// Draws seeded int64 operands weighted towards edge cases and, where long double has a 64-bit
// significand, supplies the x87 side of the comparison with TExtended. Values cross between the
// two as raw significand and sign-exponent bits, so a match is bit for bit. Error flags and
// out-of-range conversions become plain results that a test can compare.
std::int64_t RandomInt64::Next() {
    constexpr std::int64_t kEnds[] = {0, 1, -1, INT64_MIN, INT64_MAX, INT64_MIN + 1, INT64_MAX - 1};
    const std::uint64_t choice = random_() % 4;
    if (choice == 0) return kEnds[random_() % std::size(kEnds)];
    const bool negative = (random_() & 1) != 0;
    std::uint64_t magnitude = 0;
    if (choice == 1) {
        const std::uint64_t power = std::uint64_t{1} << (random_() % 63);
        magnitude = power + (random_() % 3) - 1;  // 2^k - 1, 2^k, 2^k + 1
    } else {
        // Up to 63 bits, and every length as likely, so exponents spread.
        magnitude = random_() >> (random_() % 63 + 1);
    }
    // The magnitude is at most 2^63 - 1 here, so negating cannot overflow; INT64_MIN comes only
    // from kEnds, which returns early.
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// Redraws on zero, which can come from kEnds, from 2^0 - 1 or from a shift that drops every set
// bit.
std::int64_t RandomInt64::NextNonZero() {
    for (;;) {
        if (const std::int64_t value = Next(); value != 0) return value;
    }
}

#if LDBL_MANT_DIG == 64

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    constexpr const char* kFaults[] = {"", "EInvalidOp", "EZeroDivide", "EOverflow"};
    if (outcome.fault != Fault::kNone) return out << kFaults[static_cast<int>(outcome.fault)];
    return out << std::hex << std::setfill('0') << std::setw(4) << outcome.signExponent << ':'
               << std::setw(16) << outcome.significand << std::dec;
}

// The x87 layout in memory: the significand, then sign and exponent.
long double ToLongDouble(TExtended value) {
    long double result = 0;
    const std::uint64_t significand = value.Significand();
    const std::uint16_t signExponent = value.SignExponent();
    auto* const bytes = reinterpret_cast<unsigned char*>(&result);
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signExponent, sizeof signExponent);
    return result;
}

// Copies only the ten value bytes, so padding never reaches a comparison; fault stays kNone.
Outcome BitsOf(long double value) {
    Outcome outcome;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(&value);
    std::memcpy(&outcome.significand, bytes, sizeof outcome.significand);
    std::memcpy(&outcome.signExponent, bytes + sizeof outcome.significand,
                sizeof outcome.signExponent);
    return outcome;
}

// The flags are sticky, so the caller must clear them before the operation, as X87Outcome does.
// Underflow and inexact count as no fault.
Fault FaultOfRaisedFlags() {
    if (std::fetestexcept(FE_INVALID)) return Fault::kInvalidOp;
    if (std::fetestexcept(FE_DIVBYZERO)) return Fault::kZeroDivide;
    if (std::fetestexcept(FE_OVERFLOW)) return Fault::kOverflow;
    return Fault::kNone;
}

std::optional<std::int32_t> X87RoundToInt32(long double value) {
    const long double rounded = std::nearbyint(value);
    // Tested after rounding: 2147483647.5 becomes 2147483648 and is refused, while -2147483648.5
    // goes to even and fits. The negated form also refuses a NaN, which fails every comparison.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

#endif

}  // namespace zenk::testing_x87
