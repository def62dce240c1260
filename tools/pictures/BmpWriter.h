#pragma once
// Windows bitmap files made by code.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

// 24 bits a pixel, 40-byte info header, uncompressed, rows bottom-up.
[[nodiscard]] std::vector<std::uint8_t> EncodeBmp24(const RgbImage& image);

}  // namespace zenk::pictures
