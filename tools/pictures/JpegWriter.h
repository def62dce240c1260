#pragma once
// JPEG files made by code, on libjpeg.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    bool greyscale = false;  // one component, from the pixels' luminance
};

[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image,
                                                   const JpegOptions& options = {});

}  // namespace zenk::pictures
