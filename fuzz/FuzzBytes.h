// SPDX-License-Identifier: Zlib
#pragma once
// The bytes of a structured fuzz input, read front to back, and the writer that the seed makers
// use to lay out the same fields. Reading past the end gives zeros, so every input is a case.
//
// A coordinate is a kind byte and four value bytes: small (around a picture), just below the
// largest 32-bit integer, just above the smallest, or any 32-bit value, so that mutations reach
// the integer limits often instead of once in four billion.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace zenk::fuzz {

inline constexpr std::int32_t kSmallLow = -64;   // small coordinates: kSmallLow ...
inline constexpr std::int32_t kSmallSpan = 768;  // ... kSmallLow + kSmallSpan - 1
inline constexpr std::int32_t kLimitSpan = 64;   // how near the limits the other kinds land

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
    // low .. low + span - 1.
    std::int32_t InRange(std::int32_t low, std::int32_t span) {
        return low + static_cast<std::int32_t>(Word() % static_cast<std::uint32_t>(span));
    }
    std::int32_t Coordinate() {
        constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
        constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
        switch (Byte() % 4) {
            case 0:
                return InRange(kSmallLow, kSmallSpan);
            case 1:
                return kMax - InRange(0, kLimitSpan);
            case 2:
                return kMin + InRange(0, kLimitSpan);
            default:
                return static_cast<std::int32_t>(Word());
        }
    }
    [[nodiscard]] bool AtEnd() const { return at_ >= bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class ByteWriter {
public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    void Word(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // `value` must lie in low .. low + span - 1.
    void InRange(std::int32_t value, std::int32_t low) {
        Word(static_cast<std::uint32_t>(value - low));
    }
    void Coordinate(std::int32_t value) {
        if (value >= kSmallLow && value < kSmallLow + kSmallSpan) {
            Byte(0);
            InRange(value, kSmallLow);
        } else {
            Byte(3);
            Word(static_cast<std::uint32_t>(value));
        }
    }
    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Fills `pixels` from a generator seeded with `seed`; every value lies below the seed's low
// byte plus one, so that a small bound makes many pixels equal a colour key.
inline void FillPixels(std::span<std::uint8_t> pixels, std::uint32_t seed) {
    const std::uint32_t bound = (seed & 0xFF) + 1;
    std::uint32_t state = seed | 1;
    for (std::uint8_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>((state >> 16) % bound);
    }
}

}  // namespace zenk::fuzz
