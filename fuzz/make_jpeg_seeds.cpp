// SPDX-License-Identifier: Zlib
// Writes the JPEG fuzzer's seed corpus into the folder given: small pictures in colour, grey
// and printer's inks (CMYK, YCCK), baseline and progressive, of sizes that fill the canvas only in
// part and that cross it, so that mutations start from files the decoder reads to the end; and a
// progressive file of one scan repeated past the limit on scans, small enough to replay quickly.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/pictures/JpegWriter.h"

namespace {

using zenk::pictures::JpegInks;
using zenk::pictures::JpegOptions;
using zenk::pictures::RgbImage;

RgbImage Picture(std::int32_t width, std::int32_t height) {
    RgbImage image(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 16);
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    struct Seed {
        std::int32_t width;
        std::int32_t height;
        JpegOptions options;
    };
    const std::vector<Seed> seeds = {
        {16, 16, {}},
        {33, 17, {.quality = 50}},
        {8, 8, {.quality = 100}},
        {40, 24, {.progressive = true}},
        {21, 13, {.quality = 75, .progressive = true}},
        {24, 24, {.greyscale = true}},
        {17, 9, {.progressive = true, .greyscale = true}},
        // Wider than the canvas, so only a part of each row is kept.
        {700, 2, {.quality = 30}},
        {660, 3, {.quality = 30, .progressive = true}},
        // Printer's inks, which the loader turns into colours itself.
        {16, 16, {.inks = JpegInks::Cmyk}},
        {24, 16, {.progressive = true, .inks = JpegInks::AdobeCmyk}},
        {33, 17, {.quality = 75, .inks = JpegInks::AdobeYcck}},
    };
    int n = 0;
    const auto write = [&](const std::vector<std::uint8_t>& bytes) {
        zenk::WriteFileBytes(std::string(argv[1]) + "/seed" + std::to_string(++n) + ".jpg", bytes);
    };
    for (const Seed& seed : seeds)
        write(zenk::pictures::EncodeJpeg(Picture(seed.width, seed.height), seed.options));
    write(zenk::pictures::RepeatedScanJpeg(256, 40));
    return 0;
}
