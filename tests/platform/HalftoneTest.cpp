// SPDX-License-Identifier: Zlib
// Every variant of the halftone gives the plain loop's indices, whatever the row's length and its
// place on the canvas.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/Halftone.h"

namespace zenk::testing {
namespace {

TEST(HalftoneTest, EveryVariantGivesThePlainIndices) {
    constexpr std::int64_t kLongest = 643;
    std::vector<std::uint8_t> bgrx(kLongest * 4);
    std::mt19937 random(7);
    for (std::uint8_t& byte : bgrx) byte = static_cast<std::uint8_t>(random());
    // The extremes, where a level's rounding or a saturating pack would show.
    for (std::int64_t i = 0; i < 8; ++i) {
        bgrx[static_cast<std::size_t>(i * 4)] = 0;
        bgrx[static_cast<std::size_t>(i * 4 + 1)] = 255;
        bgrx[static_cast<std::size_t>(i * 4 + 2)] = static_cast<std::uint8_t>(i % 2 ? 255 : 0);
    }
    for (std::int64_t count : {1, 15, 16, 17, 31, 32, 33, 100, 640, 643}) {
        for (std::int64_t x = 0; x < 8; ++x) {
            for (std::int64_t y = 0; y < 8; ++y) {
                // One byte past the row must stay as it was.
                std::vector<std::uint8_t> want(static_cast<std::size_t>(count) + 1, 0xEE);
                HalftoneRow(bgrx.data(), want.data(), x, y, count, CpuLevel::Plain);
                for (CpuLevel level : kEveryCpuLevel) {
                    if (!CpuLevelAvailable(level)) continue;
                    std::vector<std::uint8_t> got(want.size(), 0xEE);
                    HalftoneRow(bgrx.data(), got.data(), x, y, count, level);
                    ASSERT_EQ(got, want)
                        << CpuLevelName(level) << ", " << count << " pixels at " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zenk::testing
