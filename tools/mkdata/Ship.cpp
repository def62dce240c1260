// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tools/mkdata/Scenes.h"

namespace zenk::mkdata {

namespace {

enum class Part : std::uint8_t { None, Hull, Wing, Stripe, Cockpit, Engine, Gun, Flame };

struct Rgb {
    std::uint8_t r, g, b;
};

// Distance from the ship's centre line (between columns 31 and 32) of column x's middle; the
// shapes are functions of it, so the ship comes out symmetric.
double Side(int x) { return std::fabs(x + 0.5 - kShipWidth / 2.0); }

double HullHalfWidth(double y) {
    // An ogive nose swelling to the widest point, then a slight taper to the tail.
    return y < 21 ? 1.0 + 6.5 * std::sqrt(y / 21) : 7.5 - 1.5 * (y - 21) / 20;
}

double WingLeadingEdge(double side) { return 18 + (side - 6) * 17 / 24; }
double WingTrailingEdge(double side) { return 37 + (side - 6) * 3 / 24; }

Part PartAt(int x, int y) {
    if (x < 0 || x >= kShipWidth || y < 0 || y >= kShipHeight) return Part::None;
    const double d = Side(x);
    const double v = y + 0.5;
    const bool nacelle = d >= 8 && d < 13;
    if (nacelle && v >= 42 && std::fabs(d - 10.5) < 2.2 - (v - 42) * 0.4) return Part::Flame;
    if (v >= 41 && d < 3.2 - (v - 41) * 0.5) return Part::Flame;
    if ((d / 3.2) * (d / 3.2) + ((v - 15) / 6.5) * ((v - 15) / 6.5) < 1) return Part::Cockpit;
    if (nacelle && v >= 27 && v < 42) return Part::Engine;
    if (d >= 27 && d < 30 && v >= 23 && v < 41) return Part::Gun;
    if (v < 41 && d < HullHalfWidth(v)) return Part::Hull;
    if (d >= 6 && d <= 30 && v >= WingLeadingEdge(d) && v <= WingTrailingEdge(d)) {
        const double intoWing = v - WingLeadingEdge(d);
        return d >= 10 && d <= 26 && intoWing >= 1.5 && intoWing < 3.5 ? Part::Stripe : Part::Wing;
    }
    return Part::None;
}

// Three tones, light to dark, picked by a 0..1 position across the part.
Rgb Tone(double t, Rgb light, Rgb mid, Rgb dark) { return t < 0.4 ? light : t < 0.75 ? mid : dark; }

bool Touches(int x, int y, bool (*outside)(Part)) {
    return outside(PartAt(x - 1, y)) || outside(PartAt(x + 1, y)) || outside(PartAt(x, y - 1)) ||
           outside(PartAt(x, y + 1));
}

Rgb ColourAt(int x, int y) {
    const Part part = PartAt(x, y);
    // Every solid part gets a dark rim against the black, so its edge never fades into it.
    if (part != Part::None && part != Part::Flame &&
        Touches(x, y, [](Part p) { return p == Part::None; }))
        return {34, 38, 54};
    const double d = Side(x);
    const double v = y + 0.5;
    switch (part) {
        case Part::Flame: {
            // White hot at the nozzle, cooling to red at the tip.
            constexpr Rgb flame[] = {{255, 255, 204}, {255, 255, 102}, {255, 204, 51},
                                     {255, 153, 0},   {255, 102, 0},   {204, 51, 0}};
            return flame[std::clamp(y - 41, 0, 5)];
        }
        case Part::Hull:
            if (y == 30) return {112, 114, 122};  // a panel seam
            return Tone(d / HullHalfWidth(v), {216, 218, 224}, {156, 158, 166}, {102, 104, 114});
        case Part::Wing:
            return Tone((v - WingLeadingEdge(d)) / (WingTrailingEdge(d) - WingLeadingEdge(d)),
                        {178, 180, 188}, {128, 130, 138}, {86, 88, 96});
        case Part::Stripe:
            return {204, 51, 51};
        case Part::Cockpit:
            if (Touches(x, y, [](Part p) { return p != Part::Cockpit; })) return {64, 66, 76};
            if (v < 13 && d < 1.5) return {204, 255, 255};  // the glint
            return v > 18 ? Rgb{0, 102, 153} : Rgb{51, 153, 204};
        case Part::Engine:
            return v > 40 ? Rgb{70, 72, 80} : Rgb{116, 118, 126};
        case Part::Gun:
            return v < 25 ? Rgb{255, 102, 51} : Rgb{140, 142, 150};
        case Part::None:
            break;
    }
    return {0, 0, 0};  // the transparent background
}

}  // namespace

pictures::RgbImage RenderShip() {
    pictures::RgbImage image(kShipWidth, kShipHeight);
    for (int y = 0; y < kShipHeight; ++y)
        for (int x = 0; x < kShipWidth; ++x) {
            const Rgb c = ColourAt(x, y);
            std::uint8_t* pixel = image.At(x, y);
            pixel[0] = c.r;
            pixel[1] = c.g;
            pixel[2] = c.b;
        }
    return image;
}

pictures::RgbImage RenderIcon(int size) {
    if (size < kShipWidth)
        throw std::invalid_argument("an icon is at least " + std::to_string(kShipWidth) +
                                    " pixels wide, not " + std::to_string(size));
    const pictures::RgbImage ship = RenderShip();
    const int scale = size / kShipWidth;
    const int left = (size - kShipWidth * scale) / 2;
    const int top = (size - kShipHeight * scale) / 2;
    pictures::RgbImage icon(size, size);
    for (int y = 0; y < kShipHeight * scale; ++y)
        for (int x = 0; x < kShipWidth * scale; ++x)
            std::copy_n(ship.At(x / scale, y / scale), 3, icon.At(left + x, top + y));
    return icon;
}

}  // namespace zenk::mkdata
