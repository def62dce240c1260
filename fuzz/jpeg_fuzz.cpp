// SPDX-License-Identifier: Zlib
// libFuzzer target: any bytes as the background picture, decoded for the game's 640 x 480
// background bitmap. Only EJPEG may come out, and it is caught. The input's length picks the
// colours (24-bit or the two-pass quantizer's), the window (the top-left corner, as the game draws,
// or the picture far above and left of the canvas) and the decode (the library's defaults, or
// jpBestSpeed's fast one), so every path is fuzzed without taking a byte from the file itself.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Jpeg.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zenk::JpegInput input(std::span<const std::uint8_t>(data, size));
    const zenk::JpegOutput output{
        size % 2 == 0 ? zenk::JpegColours::TrueColour : zenk::JpegColours::Quantized,
        size % 8 >= 4};
    const std::int64_t at = size % 4 < 2 ? 0 : -1000;
    try {
        (void)zenk::ReadJpegSize(input);
        const zenk::JpegPicture picture = zenk::DecodeJpeg(input, output, {at, at, 640, 480});
        // Every kept byte is read, so that the sanitizer checks that it is there.
        std::uint8_t seen = 0;
        for (std::size_t i = 0;
             i < picture.RowBytes() * static_cast<std::size_t>(picture.rows.Size()); ++i)
            seen ^= picture.samples[i];
        __asm__ volatile("" : : "r"(seen));
        // The kept part is the picture's that lands on the canvas, never more.
        if (picture.columns.Size() > 640 || picture.rows.Size() > 480 ||
            (at < 0 && picture.columns.Size() > 0 && picture.columns.begin != -at))
            __builtin_trap();
    } catch (const zenk::EJPEG&) {
        // The loader's answer to bad input.
    }
    return 0;
}
