// SPDX-License-Identifier: Zlib
// mkdata OUTDIR: draws the game's pictures and writes each into OUTDIR by its listed name.
// mkdata --icon SIZE FILE: writes the game's SIZE x SIZE icon to FILE, a PNG.
// mkdata --ico FILE: writes the game's icon for Windows to FILE, at the sizes Windows shows.
// mkdata --ship-still FILE: writes the ship as the game shows it to FILE, a PNG whose black is
// transparent, for the page to set over the background where the game starts the ship.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "display/Palette.h"
#include "game/DataFiles.h"
#include "platform/Files.h"
#include "tools/mkdata/Scenes.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/IcoWriter.h"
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

std::vector<std::uint8_t> IconPng(int size) {
    using namespace zenk;
    return pictures::EncodePng(mkdata::RenderIcon(size), {.blackIsTransparent = true});
}

// The picture as the game's 8-bit display shows a true-colour bitmap drawn onto it: each colour
// the palette's nearest, as BitBlt maps it.
zenk::pictures::RgbImage OnDisplay(zenk::pictures::RgbImage image) {
    const zenk::PaletteRgb& palette = zenk::DisplayPalette();
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        const std::uint32_t c =
            palette[zenk::NearestPaletteIndex(image.rgb[i], image.rgb[i + 1], image.rgb[i + 2])];
        image.rgb[i] = static_cast<std::uint8_t>(c >> 16);
        image.rgb[i + 1] = static_cast<std::uint8_t>(c >> 8);
        image.rgb[i + 2] = static_cast<std::uint8_t>(c);
    }
    return image;
}

// Black is what the game keys out of the ship.
void SaveShipStill(const std::string& file) {
    using namespace zenk;
    Save(file, pictures::EncodePng(OnDisplay(mkdata::RenderShip()), {.blackIsTransparent = true}));
}

void SaveIcon(const std::string& size, const std::string& file) { Save(file, IconPng(Size(size))); }

// Windows scales the nearest down for the small sizes; the ship is drawn at whole multiples of
// its own size only.
void SaveIco(const std::string& file) {
    std::vector<zenk::pictures::IcoImage> images;
    for (const int size : {64, 128, 256}) images.push_back({size, IconPng(size)});
    Save(file, zenk::pictures::EncodeIco(images));
}

}  // namespace

int main(int argc, char** argv) {
    const bool icon = argc == 4 && std::string(argv[1]) == "--icon";
    const bool ico = argc == 3 && std::string(argv[1]) == "--ico";
    const bool still = argc == 3 && std::string(argv[1]) == "--ship-still";
    if (argc != 2 && !icon && !ico && !still) {
        std::fprintf(stderr,
                     "usage: mkdata OUTDIR | mkdata --icon SIZE FILE | mkdata --ico FILE | "
                     "mkdata --ship-still FILE\n");
        return 2;
    }
    try {
        if (icon)
            SaveIcon(argv[2], argv[3]);
        else if (ico)
            SaveIco(argv[2]);
        else if (still)
            SaveShipStill(argv[2]);
        else
            SavePictures(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
