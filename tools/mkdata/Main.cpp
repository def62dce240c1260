// mkdata OUTDIR: draws the game's pictures and writes OUTDIR/Ozadje.jpg and OUTDIR/Ladja.bmp.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdata/Scenes.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/JpegWriter.h"

namespace {

// Draws the background and the ship, encodes them as JPEG and BMP, and writes both into the
// directory given as the sole argument; an empty encoding raises an exception before its file is
// written.
void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) throw std::runtime_error("the encoder gave no bytes for " + path);
    zenk::pictures::WriteFileBytes(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata OUTDIR\n");
        return 2;
    }
    try {
        using namespace zenk;
        const std::string dir = argv[1];
        // Saved before the ship is drawn, so a failure on the second picture leaves this file in
        // place.
        Save(dir + "/Ozadje.jpg",
             pictures::EncodeJpeg(mkdata::RenderBackground(), {.quality = 90}));
        Save(dir + "/Ladja.bmp", pictures::EncodeBmp24(mkdata::RenderShip()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
