// SPDX-License-Identifier: Zlib
// Writes the blitter fuzzer's seed corpus into the folder given: the game's own blits (the two
// background strips, the keyed ship), a blit within one surface, refused rectangles, and rows
// of the inner loops with and without padding and keys.

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/BlitCase.h"
#include "platform/Files.h"

namespace {

using zenk::fuzz::BlitCase;

BlitCase Surfaces(std::int32_t w, std::int32_t h, std::int32_t sw, std::int32_t sh,
                  zenk::TRect source, std::int32_t x, std::int32_t y) {
    BlitCase c;
    c.destinationWidth = w;
    c.destinationHeight = h;
    c.sourceWidth = sw;
    c.sourceHeight = sh;
    c.source = source;
    c.x = x;
    c.y = y;
    c.flags = 0x10;
    c.pixelSeed = 0x12345600u | 0xFF;
    return c;
}

BlitCase Keyed(BlitCase c, std::uint32_t low, std::uint32_t high) {
    c.flags = 0x11;
    c.keyed = true;
    c.keyLow = low;
    c.keyHigh = high;
    c.pixelSeed = 0xCAFE0003u;  // pixels 0 to 3, a quarter of them the key
    return c;
}

BlitCase Rows(std::int32_t width, std::int32_t height, std::int32_t destinationPadding,
              std::int32_t sourcePadding) {
    BlitCase c;
    c.onSurfaces = false;
    c.sourceWidth = width;
    c.sourceHeight = height;
    c.destinationPadding = destinationPadding;
    c.sourcePadding = sourcePadding;
    c.pixelSeed = 0xBEEF0007u;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    BlitCase whole = Surfaces(40, 30, 40, 30, {}, 0, 0);
    whole.wholeSource = true;
    BlitCase self = Surfaces(100, 80, 1, 1, {10, 10, 60, 50}, 20, 15);
    self.sameSurface = true;
    const std::vector<BlitCase> seeds = {
        // The background in two strips at offset 5, and the empty strip at offset 0.
        Surfaces(160, 120, 160, 120, {0, 115, 160, 120}, 0, 0),
        Surfaces(160, 120, 160, 120, {0, 0, 160, 115}, 0, 5),
        Surfaces(160, 120, 160, 120, {0, 120, 160, 120}, 0, 0),
        // The ship, keyed on black, whole and cut at an edge.
        Keyed(Surfaces(160, 120, 64, 48, {0, 0, 64, 48}, 48, 36), 0, 0),
        Keyed(Surfaces(160, 120, 64, 48, {10, 0, 64, 48}, 0, 36), 0, 0),
        Keyed(Surfaces(100, 100, 50, 50, {0, 0, 50, 50}, 5, 5), 1, 300),
        whole,
        self,
        // Refused: inverted, past the destination, at the integer limits.
        Surfaces(64, 48, 64, 48, {30, 0, 10, 48}, 0, 0),
        Surfaces(64, 48, 64, 48, {0, 0, 64, 48}, 1, 0),
        Surfaces(64, 48, 64, 48, {0, 0, 64, 48}, kMax - 10, 0),
        Surfaces(64, 48, 64, 48, {-kMax, 0, kMax, 48}, 0, 0),
        Rows(17, 5, 0, 0),
        Rows(33, 7, 3, 11),
        Keyed(Rows(47, 4, 5, 0), 2, 2),
        Keyed(Rows(16, 3, 0, 0), 0, 255),
    };
    int n = 0;
    for (const BlitCase& seed : seeds) {
        zenk::fuzz::ByteWriter out;
        zenk::fuzz::WriteBlitCase(seed, out);
        zenk::WriteFileBytes(std::string(argv[1]) + "/seed" + std::to_string(++n), out.Bytes());
    }
    return 0;
}
