// SPDX-License-Identifier: Zlib
#pragma once
// PNG files made by code, on libpng.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

struct PngOptions {
    // Pure black pixels come out transparent (a tRNS chunk), as for an icon drawn on black.
    bool blackIsTransparent = false;
};

[[nodiscard]] std::vector<std::uint8_t> EncodePng(const RgbImage& image,
                                                  const PngOptions& options = {});

}  // namespace zenk::pictures
