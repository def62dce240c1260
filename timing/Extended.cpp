// SPDX-License-Identifier: Zlib
#include "timing/Extended.h"

#include <bit>
#include <utility>

#include "platform/SysUtils.h"

namespace zenk {

namespace {

// Wide enough for an exact product of two significands; gcc and clang have it on x86-64 and
// on wasm32.
__extension__ using UInt128 = unsigned __int128;

constexpr int kBias = 16383;
constexpr int kMaxExponent = 16383;   // of the largest finite value
constexpr int kMinExponent = -16382;  // of the smallest normal value; denormals share it
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// A value as sign, unbounded exponent and significand with its top bit set (0 for a zero):
// significand * 2^(exponent - 63). Denormals are normalised here, so the operations need no
// case for them; only the final rounding knows the format's limits.
struct Unpacked {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

int CountLeadingZeros(UInt128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    return high != 0 ? std::countl_zero(high)
                     : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

// Shifts right, folding every bit shifted out into the lowest bit so that it still tells
// "a little more than this" to the rounding, which always has two or more bits below it.
UInt128 ShiftRightSticky(UInt128 value, int shift) {
    if (shift == 0) return value;
    if (shift >= 128) return value != 0 ? 1 : 0;
    const UInt128 lost = value & ((UInt128{1} << shift) - 1);
    return (value >> shift) | (lost != 0 ? 1 : 0);
}

// The high 64 bits, rounded by the low 64 to nearest with a half to even; may carry to 2^64.
UInt128 RoundHalfEven(UInt128 value) {
    const UInt128 high = value >> 64;
    const auto low = static_cast<std::uint64_t>(value);
    const bool up = low > kHalf || (low == kHalf && (high & 1) != 0);
    return high + (up ? 1 : 0);
}

}  // namespace

// Everything that packs results, so the layout's private constructor stays private.
class TExtendedArithmetic {
public:
    static TExtended Zero(bool negative) { return {negative ? kSignBit : std::uint16_t{0}, 0}; }

    static Unpacked Unpack(TExtended value) {
        const bool negative = (value.FSignExponent & kSignBit) != 0;
        if (value.FSignificand == 0) return {negative, 0, 0};
        const int biased = value.FSignExponent & ~kSignBit;
        const int shift = std::countl_zero(value.FSignificand);
        // A denormal's exponent field is 0 but it weighs as 1.
        return {negative, (biased == 0 ? 1 : biased) - kBias - shift, value.FSignificand << shift};
    }

    // The value `scaled` * 2^(exponent - 126), any bits beyond 128 folded into its lowest
    // bit, rounded into the format.
    static TExtended Round(bool negative, int exponent, UInt128 scaled) {
        const int zeros = CountLeadingZeros(scaled);
        exponent += 1 - zeros;
        scaled <<= zeros;
        // Below the normal range the significand loses bits from the bottom, so it rounds at
        // the denormals' fixed exponent.
        const int denormalShift = exponent < kMinExponent ? kMinExponent - exponent : 0;
        UInt128 significand = RoundHalfEven(ShiftRightSticky(scaled, denormalShift));
        if (denormalShift != 0) {
            // A carry into the integer bit makes the smallest normal value, exponent field 1.
            const auto field = static_cast<std::uint16_t>(significand >> 63);
            return {static_cast<std::uint16_t>((negative ? kSignBit : 0) | field),
                    static_cast<std::uint64_t>(significand)};
        }
        if (significand >> 64 != 0) {
            significand >>= 1;
            ++exponent;
        }
        if (exponent > kMaxExponent) throw EOverflow();
        return {static_cast<std::uint16_t>((negative ? kSignBit : 0) | (exponent + kBias)),
                static_cast<std::uint64_t>(significand)};
    }

    static TExtended Sum(Unpacked a, Unpacked b) {
        if (MagnitudeLess(a, b)) std::swap(a, b);
        // Both zero: the sum is -0 only if both are, when rounding to nearest.
        if (a.significand == 0) return Zero(a.negative && b.negative);
        // 63 spare bits below the larger one leave room for the smaller one's bits and the
        // carry.
        const UInt128 larger = UInt128{a.significand} << 63;
        const UInt128 smaller = b.significand == 0 ? 0
                                                   : ShiftRightSticky(UInt128{b.significand} << 63,
                                                                      a.exponent - b.exponent);
        if (a.negative == b.negative) return Round(a.negative, a.exponent, larger + smaller);
        // An exact cancellation is +0 when rounding to nearest.
        if (larger == smaller) return Zero(false);
        return Round(a.negative, a.exponent, larger - smaller);
    }

private:
    static bool MagnitudeLess(const Unpacked& a, const Unpacked& b) {
        if (a.significand == 0 || b.significand == 0) return a.significand < b.significand;
        return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
    }
};

TExtended::TExtended(std::int64_t value) {
    if (value == 0) return;
    // Through unsigned arithmetic, so that the lowest int64 has a magnitude too.
    const auto bits = static_cast<std::uint64_t>(value);
    const std::uint64_t magnitude = value < 0 ? 0 - bits : bits;
    *this = TExtendedArithmetic::Round(value < 0, 63, UInt128{magnitude} << 63);
}

TExtended operator-(TExtended minuend, TExtended subtrahend) {
    Unpacked negated = TExtendedArithmetic::Unpack(subtrahend);
    negated.negative = !negated.negative;
    return TExtendedArithmetic::Sum(TExtendedArithmetic::Unpack(minuend), negated);
}

TExtended operator*(TExtended multiplicand, TExtended multiplier) {
    const Unpacked a = TExtendedArithmetic::Unpack(multiplicand);
    const Unpacked b = TExtendedArithmetic::Unpack(multiplier);
    const bool negative = a.negative != b.negative;
    if (a.significand == 0 || b.significand == 0) return TExtendedArithmetic::Zero(negative);
    return TExtendedArithmetic::Round(negative, a.exponent + b.exponent,
                                      UInt128{a.significand} * b.significand);
}

TExtended operator/(TExtended dividend, TExtended divisor) {
    const Unpacked a = TExtendedArithmetic::Unpack(dividend);
    const Unpacked b = TExtendedArithmetic::Unpack(divisor);
    if (b.significand == 0) {
        if (a.significand == 0) throw EInvalidOp();
        throw EZeroDivide();
    }
    const bool negative = a.negative != b.negative;
    if (a.significand == 0) return TExtendedArithmetic::Zero(negative);
    // The ratio of the significands lies between 1/2 and 2: 64 or 65 bits of it, then 64
    // more, of which the last two make room. They are never set without a final remainder,
    // which the lowest bit tells as "a little more".
    const UInt128 numerator = UInt128{a.significand} << 64;
    const UInt128 quotient = numerator / b.significand;
    const UInt128 next = (numerator % b.significand) << 64;
    const UInt128 fraction = next / b.significand;
    const bool inexact = next % b.significand != 0;
    return TExtendedArithmetic::Round(negative, a.exponent - b.exponent,
                                      (quotient << 62) | (fraction >> 2) | (inexact ? 1 : 0));
}

std::int32_t TExtended::RoundToInt32() const {
    const Unpacked value = TExtendedArithmetic::Unpack(*this);
    // 2^32 and more is out of range whatever the rounding; under 1/2 rounds to zero.
    if (value.significand == 0 || value.exponent < -1) return 0;
    if (value.exponent > 31) throw EInvalidOp();
    // The integer part in the high 64 bits, the fraction in the low 64.
    const UInt128 magnitude = RoundHalfEven(UInt128{value.significand} << (value.exponent + 1));
    const UInt128 limit = value.negative ? UInt128{1} << 31 : (UInt128{1} << 31) - 1;
    if (magnitude > limit) throw EInvalidOp();
    const auto whole = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value.negative ? -whole : whole);
}

}  // namespace zenk
