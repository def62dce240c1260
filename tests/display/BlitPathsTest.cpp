// SPDX-License-Identifier: Zlib
// Every path of the keyed loop against the plain rule, at every width up to beyond two of the
// widest steps, with padded rows so that a path writing past a row's end shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/Blit.h"

namespace zenk::testing {
namespace {

struct KeyRange {
    std::uint8_t low;
    std::uint8_t high;
};

TEST(BlitPaths, EveryPathMatchesThePlainRuleAtEveryWidth) {
    constexpr std::int32_t kHeight = 3;
    constexpr std::int32_t kPadding = 40;
    const KeyRange keys[] = {{0, 0}, {10, 60}, {250, 255}, {0, 255}, {128, 128}};
    std::mt19937 random(11);
    for (CpuLevel level : kEveryCpuLevel) {
        if (!CpuLevelAvailable(level)) continue;
        for (const KeyRange& key : keys) {
            for (std::int32_t width = 1; width <= 130; ++width) {
                const std::int32_t pitch = width + kPadding;
                // Runs of keyed and drawn bytes as well as single ones.
                std::vector<std::uint8_t> source(static_cast<std::size_t>(pitch) * kHeight);
                for (std::size_t i = 0; i < source.size(); ++i)
                    source[i] = static_cast<std::uint8_t>(i / 7 % 3 == 0 ? key.low + random() % 2
                                                                         : random());
                std::vector<std::uint8_t> destination(source.size());
                for (std::uint8_t& b : destination) b = static_cast<std::uint8_t>(random());
                std::vector<std::uint8_t> expected = destination;
                for (std::int32_t y = 0; y < kHeight; ++y)
                    for (std::int32_t x = 0; x < width; ++x) {
                        const std::uint8_t b = source[y * pitch + x];
                        if (b < key.low || b > key.high) expected[y * pitch + x] = b;
                    }
                BlitKeyed({destination.data(), pitch, source.data(), pitch, width, kHeight},
                          key.low, key.high, level);
                ASSERT_EQ(destination, expected) << CpuLevelName(level) << " key " << int{key.low}
                                                 << "-" << int{key.high} << " width " << width;
            }
        }
    }
}

}  // namespace
}  // namespace zenk::testing
