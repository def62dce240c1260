// libFuzzer target: any bytes as "Ozadje.jpg", loaded and drawn onto the game's 640 x 480
// background bitmap. Only the platform's exceptions may come out, and those are caught.
//
// The input's length picks the desktop depth, so both the 24-bit halftone and the two-pass
// quantizer are fuzzed without taking a byte from the file itself.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/SysUtils.h"
#include "host/HeadlessHost.h"
#include "tools/pictures/Pictures.h"

namespace {

// The loader reads files, so each input goes through one file of this process, removed when
// the process ends.
struct InputFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("zenk-jpeg-fuzz-" + std::to_string(::getpid()) + ".jpg"))
                           .string();
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zenk::HeadlessHost host;
    static const InputFile input;
    host.SetDesktopBitsPerPixel(size % 2 == 0 ? 32 : 8);
    zenk::pictures::WriteFileBytes(input.path, std::vector<std::uint8_t>(data, data + size));
    try {
        zenk::TJPEGImage jpeg;
        jpeg.LoadFromFile(input.path);
        zenk::TBitmap bitmap;
        bitmap.SetSize(640, 480);
        jpeg.Draw(*bitmap.Canvas(), 0, 0);
    } catch (const zenk::Exception&) {
        // EFOpenError and EJPEG are the loader's answers to bad input.
    }
    return 0;
}
