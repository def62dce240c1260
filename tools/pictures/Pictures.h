// SPDX-License-Identifier: Zlib
#pragma once
// Pictures made by code: what the data maker and the tests' fixtures share.

#include <cstdint>
#include <vector>

namespace zenk::pictures {

// 8-bit RGB, three bytes a pixel, rows top-down without padding.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(std::int32_t w, std::int32_t h)
        : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}
    [[nodiscard]] std::uint8_t* At(std::int32_t x, std::int32_t y) {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
    [[nodiscard]] const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
        return const_cast<RgbImage*>(this)->At(x, y);
    }
};

}  // namespace zenk::pictures
