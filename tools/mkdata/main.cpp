// SPDX-License-Identifier: Zlib
// mkdata OUTDIR: draws the game's pictures and writes each into OUTDIR by its listed name.
// mkdata --icon SIZE FILE: writes the game's SIZE x SIZE icon to FILE, a PNG.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "game/DataFiles.h"
#include "platform/Files.h"
#include "tools/mkdata/Scenes.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/JpegWriter.h"
#include "tools/pictures/PngWriter.h"

namespace {

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) throw std::runtime_error("the encoder gave no bytes for " + path);
    zenk::WriteFileBytes(path, bytes);
}

int Size(const std::string& text) {
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc{} || end != text.data() + text.size())
        throw std::invalid_argument("the icon size is a whole number of pixels, not " + text);
    return size;
}

void SavePictures(const std::string& dir) {
    using namespace zenk;
    Save(dir + "/" + kBackgroundFile,
         pictures::EncodeJpeg(mkdata::RenderBackground(), {.quality = 90}));
    Save(dir + "/" + kShipFile, pictures::EncodeBmp24(mkdata::RenderShip()));
}

void SaveIcon(const std::string& size, const std::string& file) {
    using namespace zenk;
    Save(file, pictures::EncodePng(mkdata::RenderIcon(Size(size)), {.blackIsTransparent = true}));
}

}  // namespace

int main(int argc, char** argv) {
    const bool icon = argc == 4 && std::string(argv[1]) == "--icon";
    if (argc != 2 && !icon) {
        std::fprintf(stderr, "usage: mkdata OUTDIR | mkdata --icon SIZE FILE\n");
        return 2;
    }
    try {
        if (icon)
            SaveIcon(argv[2], argv[3]);
        else
            SavePictures(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
