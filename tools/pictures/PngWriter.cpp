// SPDX-License-Identifier: Zlib
#include "tools/pictures/PngWriter.h"

#include <png.h>

#include <stdexcept>

namespace zenk::pictures {

namespace {

// Encodes a picture as an 8-bit RGB PNG in memory. EncodePng makes libpng's calls in order, and
// libpng passes its output to this callback, which appends it to the vector registered as the I/O
// pointer. A libpng error jumps back to the setjmp in EncodePng, which frees the structs and
// throws.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image, const PngOptions& options) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start");
    }
    // Constructed before the setjmp, so it is still alive after a jump and the throw destroys it
    // normally.
    std::vector<std::uint8_t> out;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    png_set_write_fn(png, &out, &Append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 black{};
    // Has to precede png_write_info, which writes the tRNS chunk.
    if (options.blackIsTransparent) png_set_tRNS(png, info, nullptr, 0, &black);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace zenk::pictures
