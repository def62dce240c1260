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

// A hostile progressive file written byte by byte: a side x side greyscale picture (side a
// multiple of 8) whose DC scan sets every block to mid grey, followed by `refinements` copies
// of one AC refinement scan of a few bytes that codes every block as an end-of-block run. Each
// copy is legal on its own (the library warns of the repeated refinement); each makes the
// decoder walk all of the picture's blocks.
[[nodiscard]] std::vector<std::uint8_t> RepeatedScanJpeg(std::int32_t side, int refinements);

}  // namespace zenk::pictures
