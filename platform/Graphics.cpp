// SPDX-License-Identifier: Zlib
#include "platform/Graphics.h"

#include <string>

#include "display/Palette.h"
#include "platform/BmpDecoder.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/SysUtils.h"

namespace zenk {

namespace {

// A bitmap made by SetSize holds at most this many pixels: well beyond any screen.
constexpr std::int64_t kMaxSizedPixels = std::int64_t{1} << 26;

}  // namespace

TBitmap::TBitmap() { Adopt({}, 0, 0, PixelLayout::Indexed8); }

// Expects rows packed without padding, top row first, and palette_ already set by the caller. dc_
// is overwritten in place because canvas_ holds a reference to it, so handles given out earlier
// see the new picture.
void TBitmap::Adopt(std::vector<std::uint8_t> pixels, std::int32_t width, std::int32_t height,
                    PixelLayout layout) {
    pixels_ = std::move(pixels);
    dc_ = {.bits = pixels_.data(),
           .width = width,
           .height = height,
           .pitch = width * BytesPerPixel(layout),
           .layout = layout,
           .palette = &palette_};
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
    // The product is taken in 64 bits, since 65536 x 65536 would overflow 32; 8192 x 8192 is
    // exactly the limit and passes.
    if (width < 0 || height < 0 || std::int64_t{width} * height > kMaxSizedPixels)
        throw EInvalidGraphic::TooLarge("A size of " + std::to_string(width) + " x " +
                                        std::to_string(height));
    palette_ = DisplayPalette();
    // A zero side leaves no pixels but keeps the other side, so SetWidth followed by SetHeight
    // builds the full size.
    Adopt(std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, kPaletteWhite), width,
          height, PixelLayout::Indexed8);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    // Decoding into a local first means a throw leaves the members untouched.
    BmpPicture picture = DecodeBmp(ReadFileBytes(fileName, kMaxBmpFileBytes));
    palette_ = picture.palette;
    Adopt(std::move(picture.pixels), picture.width, picture.height, picture.layout);
}

void TBitmap::Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) {
    // BitBlt does the cutting: at x = -10, a 100-wide picture is copied from its column 10.
    BitBlt(canvas.Handle(), x, y, Width(), Height(), canvas_.Handle(), 0, 0, SRCCOPY);
}

}  // namespace zenk
