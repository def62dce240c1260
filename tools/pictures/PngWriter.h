#pragma once
// PNG files made by code, on libpng.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

[[nodiscard]] std::vector<std::uint8_t> EncodePng(const RgbImage& image);

}  // namespace zenk::pictures
