// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/SysUtils.h"
#include "tests/timing/X87Reference.h"
#include "timing/Extended.h"

namespace zenk {
namespace {

// The top bit of the significand. The extended format stores the leading one explicitly, so it is
// set in every normal value.
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// Any int64 fits the 64-bit significand exactly, so the division is the only step that rounds.
TExtended Ratio(std::int64_t dividend, std::int64_t divisor) {
    return TExtended(dividend) / TExtended(divisor);
}

// An integer 0 converts to +0, so the sign has to come from a product: zero times a negative
// number.
TExtended NegativeZero() { return TExtended() * TExtended(-1); }

// Known bits, so that the arithmetic is checked on targets without an x87 too.
TEST(ExtendedTest, KnownResultsBitForBit) {
    // An expected value as its raw parts: signExponent has the sign in bit 15 and the exponent,
    // biased by 16383, below it.
    struct Case {
        const char* what;
        TExtended value;
        std::uint16_t signExponent;
        std::uint64_t significand;
    };
    constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;
    for (const Case& c : {
             // -3 is -1.5 * 2^1: exponent 0x4000 with the sign bit gives 0xC000, and the
             // significand 0xC0... stands for 1.5. The highest int64 has 63 one bits, which move
             // up by one place and leave the last bit clear. For 1/3 the bits cut off are worth
             // 2/3 of the last place, so ...AAAA becomes ...AAAB.
             Case{"0", TExtended(0), 0x0000, 0},
             Case{"1", TExtended(1), 0x3FFF, kIntegerBit},
             Case{"-3", TExtended(-3), 0xBFFF + 1, 0xC000000000000000},
             Case{"lowest int64", TExtended(INT64_MIN), 0xC03E, kIntegerBit},
             Case{"highest int64", TExtended(INT64_MAX), 0x403D, 0xFFFFFFFFFFFFFFFE},
             Case{"1/3 rounds up", Ratio(1, 3), 0x3FFD, 0xAAAAAAAAAAAAAAAB},
             Case{"2/3 rounds up", Ratio(2, 3), 0x3FFE, 0xAAAAAAAAAAAAAAAB},
             Case{"-1/10", Ratio(-1, 10), 0xBFFB, 0xCCCCCCCCCCCCCCCD},
             // 2^64 + 2^33 + 1: a half above an even significand stays.
             Case{"tie to even, down", TExtended(kTwo32 + 1) * TExtended(kTwo32 + 1), 0x403F,
                  0x8000000100000000},
             // 2^64 + 2^34 + 3: a half above an odd significand goes up.
             Case{"tie to even, up", TExtended(kTwo32 + 1) * TExtended(kTwo32 + 3), 0x403F,
                  0x8000000200000002},
             Case{"x - x is +0", TExtended(5) - TExtended(5), 0x0000, 0},
             Case{"-0 - 0 is -0", NegativeZero() - TExtended(), 0x8000, 0},
             Case{"0 - -0 is +0", TExtended() - NegativeZero(), 0x0000, 0},
             Case{"-0 / 7 is -0", NegativeZero() / TExtended(7), 0x8000, 0},
             // 2^63 - (1 + 2^-64): the smaller operand's bits all fall below the rounding.
             Case{"far smaller subtrahend", TExtended(INT64_MIN) * TExtended(-1) - Ratio(1, 3),
                  0x403D, 0xFFFFFFFFFFFFFFFF},
         }) {
        SCOPED_TRACE(c.what);
        // The parts are compared instead of the values because +0 and -0 are equal as numbers.
        EXPECT_EQ(c.value.SignExponent(), c.signExponent);
        EXPECT_EQ(c.value.Significand(), c.significand);
    }
}

// Any 64-bit significand, exactly: half of it doubled, plus the last bit.
TExtended Exactly(std::uint64_t value) {
    // Values from 2^63 up do not fit the signed conversion, hence the halving. For all ones: 2^63
    // - 1 doubles to 2^64 - 2, and subtracting -1 gives 2^64 - 1. Every intermediate fits in 64
    // bits, so nothing rounds.
    return TExtended(static_cast<std::int64_t>(value >> 1)) * TExtended(2) -
           TExtended(-static_cast<std::int64_t>(value & 1));
}

// value * 2^power, in exact steps of 2^62 while the value stays normal, then the rest.
TExtended Scaled(TExtended value, int power) {
    // 2^62 is the largest power of two that a signed 64-bit integer can hold.
    const TExtended step(std::int64_t{1} << 62);
    for (; power > 62; power -= 62) value = value * step;
    // For power -16446 this runs 265 times and leaves -16. With the values used below, the steps
    // up to there are exact, and only the final division by 2^16 can round; rounding twice could
    // give a different result.
    for (; power < -62; power += 62) value = value / step;
    // The power now lies within -62 to 62, so the shift is valid; a power of 0 gives the factor 1.
    const TExtended rest(std::int64_t{1} << (power < 0 ? -power : power));
    return power < 0 ? value / rest : value * rest;
}

TEST(ExtendedTest, EndsOfTheFormat) {
    struct Case {
        const char* what;
        TExtended value;
        std::uint16_t signExponent;
        std::uint64_t significand;
    };
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    // 2^-16382 is the smallest normal value; denormals count in steps of 2^-16445.
    for (const Case& c : {
             // All ones is the integer 2^64 - 1 with its top bit worth 2^63, so scaling by 16383 -
             // 63 puts that bit at 2^16383, the highest finite exponent. A value n scaled by
             // -16446 is n / 2 denormal steps: 2^64 - 2 gives exactly 2^63 - 1 steps, whereas 2^64
             // - 1 ends in a half and goes to the even 2^63. That sets the integer bit, and the
             // exponent field becomes 1.
             Case{"largest finite", Scaled(Exactly(kAllOnes), 16383 - 63), 0x7FFE, kAllOnes},
             Case{"smallest normal", Scaled(TExtended(1), -16382), 0x0001, kIntegerBit},
             Case{"largest denormal", Scaled(Exactly(kAllOnes - 1), -16446), 0x0000, kAllOnes >> 1},
             Case{"a denormal's half rounds up into the normals", Scaled(Exactly(kAllOnes), -16446),
                  0x0001, kIntegerBit},
             Case{"1.5 steps round to 2", Scaled(TExtended(-3), -16446), 0x8000, 2},
             Case{"half a step rounds to zero", Scaled(TExtended(1), -16446), 0x0000, 0},
             Case{"a step less a step is +0",
                  Scaled(TExtended(1), -16445) - Scaled(TExtended(1), -16445), 0x0000, 0},
             Case{"denormal times denormal is zero",
                  Scaled(TExtended(-1), -16445) * Scaled(TExtended(-1), -16445), 0x0000, 0},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.SignExponent(), c.signExponent);
        EXPECT_EQ(c.value.Significand(), c.significand);
    }
    const TExtended largest = Scaled(Exactly(kAllOnes), 16383 - 63);
    // Doubling needs an exponent beyond the highest one, which raises an exception here instead of
    // giving an infinity.
    EXPECT_THROW((void)(largest * TExtended(2)), EOverflow);
    // Half a unit in the last place more rounds the odd significand up, past the largest.
    EXPECT_THROW((void)(largest - Scaled(TExtended(-1), 16383 - 64)), EOverflow);
    // Dividing by 1/2 doubles as well, so this reaches the same limit by way of the division.
    EXPECT_THROW((void)(largest / Scaled(TExtended(1), -1)), EOverflow);
}

TEST(ExtendedTest, DivisionByZeroFails) {
    // A non-zero dividend over a zero of either sign raises EZeroDivide; zero over zero has no
    // defined value and raises EInvalidOp instead.
    EXPECT_THROW((void)(TExtended(1) / TExtended()), EZeroDivide);
    EXPECT_THROW((void)(TExtended(INT64_MIN) / NegativeZero()), EZeroDivide);
    EXPECT_THROW((void)(TExtended() / TExtended()), EInvalidOp);
    EXPECT_THROW((void)(NegativeZero() / TExtended()), EInvalidOp);
}

TEST(ExtendedTest, RoundsToInt32HalfToEvenWithinRange) {
    struct Case {
        TExtended value;
        std::optional<std::int32_t> result;  // empty: EInvalidOp
    };
    constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;
    for (const Case& c : {
             // The range is checked after rounding. 2147483647.5 goes to the even 2147483648,
             // which does not fit, while -2147483648.5 goes to the even -2147483648, which does.
             // The quotients by 2 are exact, so these really are ties.
             Case{TExtended(), 0},
             Case{NegativeZero(), 0},
             Case{Ratio(1, 3), 0},
             Case{Ratio(-1, 3), 0},
             Case{Ratio(1, 2), 0},
             Case{Ratio(2, 3), 1},
             Case{Ratio(5, 2), 2},
             Case{Ratio(7, 2), 4},
             Case{Ratio(-5, 2), -2},
             Case{Ratio(-7, 2), -4},
             Case{Ratio(kTwo32 - 3, 2), 2147483646},    // ...646.5
             Case{Ratio(kTwo32 - 1, 2), std::nullopt},  // ...647.5 -> ...648
             Case{Ratio(-kTwo32 - 1, 2), -2147483647 - 1},
             Case{Ratio(-kTwo32 - 3, 2), std::nullopt},
             Case{TExtended(kTwo32), std::nullopt},
             Case{TExtended(INT64_MIN), std::nullopt},
         }) {
        // Labels a failing case with its bits in hexadecimal, which also tells the two zeros
        // apart.
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.value.SignExponent() << ':' << c.value.Significand());
        if (c.result) {
            EXPECT_EQ(c.value.RoundToInt32(), *c.result);
        } else {
            EXPECT_THROW((void)c.value.RoundToInt32(), EInvalidOp);
        }
    }
}

#if LDBL_MANT_DIG == 64

using testing_x87::Fault;
using testing_x87::Outcome;
using testing_x87::RandomInt64;
using testing_x87::SoftwareOutcome;
using testing_x87::ToLongDouble;
using testing_x87::X87Outcome;

// The tests from here on need a long double with the 64-bit significand of the x87, as the
// surrounding condition ensures. Each of them starts its generator from a fixed seed.
constexpr int kSamples = 100'000;

// Operands as the stopwatch's steps make them: integers, and products and ratios of two,
// which carry full significands, rounded bits and exponents well apart.
class RandomOperands : public RandomInt64 {
public:
    using RandomInt64::RandomInt64;

    // A quarter of the values are products, a quarter ratios and half plain integers. The divisor
    // is kept from being zero so that making an operand does not raise an exception; the operand
    // itself may still be zero.
    TExtended NextValue() {
        switch (Bits() % 4) {
            case 0:
                return TExtended(Next()) * TExtended(Next());
            case 1:
                return TExtended(Next()) / TExtended(NextNonZero());
            default:
                return TExtended(Next());
        }
    }
};

TEST(ExtendedMatchesX87, ConversionFromInt64) {
    RandomInt64 random(1);
    for (int i = 0; i < kSamples; ++i) {
        const std::int64_t value = random.Next();
        // The outcomes cover faults as well as values. ASSERT stops at the first mismatch, so a
        // broken conversion does not print a message for each sample.
        ASSERT_EQ(SoftwareOutcome([&] { return TExtended(value); }),
                  X87Outcome([&] { return static_cast<long double>(value); }))
            << value;
    }
}

TEST(ExtendedMatchesX87, EveryArithmeticOperation) {
    struct Operation {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which lets one table pair
        // the software operation with its hardware counterpart.
        TExtended (*software)(TExtended, TExtended);
        long double (*x87)(long double, long double);
    };
    for (const Operation& op : {
             Operation{"-", [](TExtended a, TExtended b) { return a - b; },
                       [](long double a, long double b) { return a - b; }},
             Operation{"*", [](TExtended a, TExtended b) { return a * b; },
                       [](long double a, long double b) { return a * b; }},
             Operation{"/", [](TExtended a, TExtended b) { return a / b; },
                       [](long double a, long double b) { return a / b; }},
         }) {
        // Restarting with the same seed gives all three operations the same operands.
        RandomOperands random(2);
        for (int i = 0; i < kSamples; ++i) {
            const TExtended a = random.NextValue();
            const TExtended b = random.NextValue();
            // The software operands are converted, so both sides compute from the same values. The
            // operation runs inside the lambda because b can be zero, and the resulting fault must
            // be compared too.
            ASSERT_EQ(SoftwareOutcome([&] { return op.software(a, b); }),
                      X87Outcome([&] { return op.x87(ToLongDouble(a), ToLongDouble(b)); }))
                << SoftwareOutcome([&] { return a; }) << ' ' << op.name << ' '
                << SoftwareOutcome([&] { return b; });
        }
    }
}

// __int128 is a compiler extension; the prefix keeps pedantic builds from warning about it.
__extension__ using UInt128 = unsigned __int128;

// 2^-power modulo an odd `modulus`, through the inverse of 2, (modulus + 1) / 2.
std::uint64_t InversePowerOfTwo(int power, std::uint64_t modulus) {
    // For an odd modulus this equals (modulus + 1) / 2, but the sum cannot wrap when the modulus
    // is 2^64 - 1.
    const std::uint64_t half = modulus / 2 + 1;
    std::uint64_t result = 1;
    for (int i = 0; i < power; ++i) {
        // The product of two 64-bit numbers needs up to 128 bits before the remainder is taken.
        // With modulus 7, half is 4 and the results run 4, 2, 1, which are the inverses of 2, 4
        // and 8.
        result = static_cast<std::uint64_t>(UInt128{result} * half % modulus);
    }
    return result;
}

// Significand pairs whose ratio is as close to a half-way point as 64-bit integers allow,
// 1 or 3 times 2^-65 of a unit in the last place off: only the lowest bits and the final
// remainder tell which way it rounds.
TEST(ExtendedMatchesX87, DivisionNearHalves) {
    RandomInt64 random(5);
    int checked = 0;
    // Some candidates are skipped, so the loop counts the pairs tested and not the divisors drawn.
    while (checked < kSamples) {
        // The top bit makes it a full 64-bit significand, and the lowest bit makes it odd, without
        // which 2 would have no inverse.
        const std::uint64_t divisor = random.Bits() | kIntegerBit | 1;
        // 2^65 * dividend - odd * divisor = +-offset for a ratio in [1/2, 1), 2^64 for [1, 2).
        const UInt128 below = InversePowerOfTwo(65, divisor);
        const UInt128 above = InversePowerOfTwo(64, divisor);
        for (const UInt128 offset : {1, 3}) {
            // 2^65 * low leaves the remainder offset, so 2^65 * low - offset is a multiple of the
            // divisor, and an odd one because the left side is odd. Half of an odd number ends in
            // .5, so the quotient lies just above a tie; divisor - low mirrors it to just below.
            const UInt128 low = below * offset % divisor;
            // The same for ratios from 1 to 2, whose significand needs one power of two less.
            // Adding the divisor, or subtracting from twice the divisor, moves the dividend into
            // that range.
            const UInt128 high = above * offset % divisor;
            for (const UInt128 dividend :
                 {low, divisor - low, high + divisor, 2 * UInt128{divisor} - high}) {
                // Dividends must be full 64-bit significands: smaller ones would not give the
                // intended ratio range, and larger ones would be cut by the cast below.
                if (dividend < kIntegerBit || dividend >> 64 != 0) continue;
                const TExtended a = Exactly(static_cast<std::uint64_t>(dividend));
                const TExtended b = Exactly(divisor);
                ++checked;
                ASSERT_EQ(SoftwareOutcome([&] { return a / b; }),
                          X87Outcome([&] { return ToLongDouble(a) / ToLongDouble(b); }))
                    << SoftwareOutcome([&] { return a; }) << " / "
                    << SoftwareOutcome([&] { return b; });
            }
        }
    }
}

TEST(ExtendedMatchesX87, RoundingToInt32) {
    RandomOperands random(3);
    for (int i = 0; i < kSamples; ++i) {
        // Half the values near the ends of the range, as ratios that land on and beside halves.
        TExtended value = random.NextValue();
        // The value drawn above is replaced in these rounds.
        if (i % 2 == 0) {
            const auto divisor = static_cast<std::int64_t>(random.Bits() % 16 + 1);
            const std::int64_t end = (random.Bits() & 1) != 0 ? INT32_MAX : INT32_MIN;
            const std::int64_t nudge = static_cast<std::int64_t>(random.Bits() % 65) - 32;
            // The quotient lies at most 32 / divisor from the end of the range. With divisor 2 and
            // nudge 1 at the upper end it is 2147483647.5, which rounds out of range. The product
            // is formed in 64 bits, so it cannot overflow.
            value = Ratio(end * divisor + nudge, divisor);
        }
        // Stays empty when the rounding raises EInvalidOp, so a refusal is compared like any other
        // result.
        std::optional<std::int32_t> rounded;
        try {
            rounded = value.RoundToInt32();
        } catch (const EInvalidOp&) {
        }
        ASSERT_EQ(rounded, testing_x87::X87RoundToInt32(ToLongDouble(value)))
            << SoftwareOutcome([&] { return value; });
    }
}

// Long chains of products and ratios walk the exponent to both ends of the format: overflow
// at the top; denormals, and operations on them, down to zero at the bottom.
TEST(ExtendedMatchesX87, OverflowAndGradualUnderflow) {
    RandomInt64 random(4);
    // Factors of 0, 1 and -1 are drawn again: a magnitude of at least 2 makes every product grow
    // and every quotient shrink, so both loops below come to an end.
    const auto large = [&] {
        std::int64_t value = 0;
        while (value > -2 && value < 2) value = random.Next();
        return TExtended(value);
    };
    for (int chain = 0; chain < 200; ++chain) {
        // Zero would stay zero under multiplication, and the first loop would never reach an
        // overflow.
        const TExtended start = TExtended(random.NextNonZero());
        for (TExtended value = start;;) {
            const TExtended factor = large();
            // The product is first formed where its exception is caught. It is repeated below,
            // outside that protection, only once it is known not to fail.
            const Outcome software = SoftwareOutcome([&] { return value * factor; });
            ASSERT_EQ(software,
                      X87Outcome([&] { return ToLongDouble(value) * ToLongDouble(factor); }));
            if (software.fault != Fault::kNone) break;
            value = value * factor;
        }
        for (TExtended value = start;;) {
            const TExtended divisor = large();
            // Needs no protection: the divisor is not zero, and dividing by at least 2 in
            // magnitude cannot overflow.
            const TExtended next = value / divisor;
            ASSERT_EQ(SoftwareOutcome([&] { return next; }),
                      X87Outcome([&] { return ToLongDouble(value) / ToLongDouble(divisor); }));
            // Has to come before the next division, which would otherwise divide by zero. The sign
            // is not looked at, so -0 ends the chain as well.
            if (next.Significand() == 0) break;
            const TExtended ratio = value / next;
            // The chain alone yields small results of divisions. These three feed the small values
            // back in as operands: a difference of neighbours, a product whose rounded result is
            // subtracted, and a quotient by the recomputed ratio. Near the bottom, that covers
            // denormal operands.
            for (const auto& [software, x87] : {
                     std::pair{SoftwareOutcome([&] { return value - next; }), X87Outcome([&] {
                                   return ToLongDouble(value) - ToLongDouble(next);
                               })},
                     std::pair{
                         SoftwareOutcome([&] { return next - value * ratio; }), X87Outcome([&] {
                             return ToLongDouble(next) - ToLongDouble(value) * ToLongDouble(ratio);
                         })},
                     std::pair{SoftwareOutcome([&] { return next / ratio; }), X87Outcome([&] {
                                   return ToLongDouble(next) / ToLongDouble(ratio);
                               })},
                 }) {
                // Each pair was computed when the list was built, so just the finished outcomes
                // are compared here.
                ASSERT_EQ(software, x87);
            }
            // Both sides continue from the software quotient, which has just been found equal to
            // that of the x87, so an error cannot build up unnoticed along the chain.
            value = next;
        }
    }
}

#endif

}  // namespace
}  // namespace zenk
