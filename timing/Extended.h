// SPDX-License-Identifier: Zlib
#pragma once
// TExtended: the 80-bit extended-precision float in software, so that the stopwatch gives the
// same bits on every target, with or without an x87 unit. The layout is the x87 one (a sign, a
// 15-bit exponent biased by 16383, a 64-bit significand with an explicit integer bit), and each
// operation rounds its exact result to nearest, a half to even, as the x87 does at 64 bits.
// Only what the stopwatch needs: conversion from int64, subtraction (either sign, so it adds
// magnitudes too), multiplication, division and rounding to int32.

#include <cstdint>

namespace zenk {

class TExtended {
public:
    // Positive zero.
    constexpr TExtended() = default;
    // Exact: every int64 fits the 64-bit significand.
    explicit TExtended(std::int64_t value);

    // The x87's failures are exceptions here, raised before any result is made, so no value
    // holds an infinity or a NaN: EOverflow beyond the largest finite value. An underflowing
    // result becomes a denormal or a zero without error, as under the x87's default mask, and
    // inexactness is not reported.
    friend TExtended operator-(TExtended minuend, TExtended subtrahend);
    friend TExtended operator*(TExtended multiplicand, TExtended multiplier);
    // EZeroDivide for a zero divisor, EInvalidOp if the dividend is zero too.
    friend TExtended operator/(TExtended dividend, TExtended divisor);

    // To the nearest integer, an exact half to even; EInvalidOp unless that integer fits int32.
    [[nodiscard]] std::int32_t RoundToInt32() const;

    // The two fields of the 80-bit layout, which lets a caller compare values bit for bit.
    [[nodiscard]] std::uint16_t SignExponent() const { return FSignExponent; }
    [[nodiscard]] std::uint64_t Significand() const { return FSignificand; }

private:
    constexpr TExtended(std::uint16_t signExponent, std::uint64_t significand)
        : FSignExponent(signExponent), FSignificand(significand) {}

    friend class TExtendedArithmetic;

    std::uint16_t FSignExponent = 0;  // sign in the top bit, then the biased exponent
    std::uint64_t FSignificand = 0;   // integer bit on top; clear only for zeros and denormals
};

}  // namespace zenk
