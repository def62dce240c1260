// SPDX-License-Identifier: Zlib
// libFuzzer target for the bitmap decoder: any input either decodes to a picture whose storage
// matches its size and stays within the decoder's bound, or fails with one of the loader's two
// errors. Anything else (a crash, a sanitizer report, another exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/BmpDecoder.h"
#include "platform/SysUtils.h"

namespace {

void CheckPicture(const zenk::BmpPicture& picture) {
    const std::size_t pixelBytes = picture.layout == zenk::PixelLayout::Indexed8 ? 1 : 4;
    if (picture.width < 0 || picture.height < 0 || picture.width > zenk::kMaxBmpSide ||
        picture.height > zenk::kMaxBmpSide ||
        std::int64_t{picture.width} * picture.height > zenk::kMaxBmpPixels ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) *
                                     static_cast<std::size_t>(picture.height) * pixelBytes)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        CheckPicture(zenk::DecodeBmp(std::span<const std::uint8_t>(data, size)));
    } catch (const zenk::EReadError&) {
    } catch (const zenk::EInvalidGraphic&) {
    }
    return 0;
}
