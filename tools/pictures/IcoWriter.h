// SPDX-License-Identifier: Zlib
#pragma once
// Windows icon files (.ico) made of PNG images, one for each size, as Windows since Vista reads
// them: a directory of the images, then each PNG's bytes as they are.

#include <cstdint>
#include <span>
#include <vector>

namespace zenk::pictures {

struct IcoImage {
    int size = 0;                   // width and height in pixels, 1 to 256
    std::vector<std::uint8_t> png;  // a PNG file of that size
};

[[nodiscard]] std::vector<std::uint8_t> EncodeIco(std::span<const IcoImage> images);

}  // namespace zenk::pictures
