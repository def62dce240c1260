// SPDX-License-Identifier: Zlib
#pragma once
// JPEG files made by code, on libjpeg.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

// How a colour picture is stored: as the usual YCbCr, or as printer's inks (cyan, magenta,
// yellow and as much black as the colour allows), either plainly or in Adobe's form, marked by
// its APP14 segment, which stores 255 - ink, as CMYK or as YCCK.
enum class JpegInks { None, Cmyk, AdobeCmyk, AdobeYcck };

// A scan of a progressive file: the components it holds (indices into the frame's), its band
// of coefficients [first, last] in zigzag order, and the bits of successive approximation it
// refines from (high, 0 for a first scan) and to (low).
struct JpegScan {
    std::vector<int> components = {};
    int first = 0;
    int last = 0;
    int high = 0;
    int low = 0;
};

struct JpegOptions {
    int quality = 90;
    bool progressive = false;  // with the library's own script of scans
    bool greyscale = false;    // one component, from the pixels' luminance
    JpegInks inks = JpegInks::None;
    std::vector<JpegScan> scans = {};  // a script of one's own, in place of the library's
};

[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image,
                                                   const JpegOptions& options = {});

// The band of coefficients [first, last] of a repeated scan, and whether it refines them.
struct RepeatedBand {
    int first = 1;
    int last = 63;
    bool refinement = true;
};

// A hostile progressive file written byte by byte: a side x side greyscale picture (side a
// multiple of 8) whose DC scan sets every block to mid grey, followed by `copies` copies of one
// scan of the band that codes every block as nothing: an end-of-block run of a few bytes for
// coefficients 1 to 63, a bit a block for the DC coefficient. Each copy is legal on its own (the
// library warns of the repeated band); each makes the decoder walk all of the picture's blocks.
[[nodiscard]] std::vector<std::uint8_t> RepeatedScanJpeg(std::int32_t side, int copies,
                                                         RepeatedBand band = {});

}  // namespace zenk::pictures
