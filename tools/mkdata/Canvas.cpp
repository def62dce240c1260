// SPDX-License-Identifier: Zlib
#include "tools/mkdata/Canvas.h"

#include <algorithm>
#include <cmath>

namespace zenk::mkdata {

// Supplies the arithmetic behind the pictures: colours, random draws, tiling noise and the canvas.
// Colour sums are left unclamped, so layers can exceed 255 until ToRgb limits them. Pixel reads
// and writes by coordinate go through At, which wraps them, and the noise wraps its lattice the
// same way, so both tile. Only Random changes state as it is used; the noise hashes its seed and
// cell indices afresh.
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Colour Mix(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The edges must differ, as their difference is the divisor; edge0 above edge1 gives a falling
// curve. For edges 0.30 and 0.60, v = 0.375 gives t = 0.25 and a result of about 0.156.
double SmoothStep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

std::uint64_t Random::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform(double lo, double hi) {
    // The top 53 bits make an evenly spread double in [0, 1).
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

namespace {

// The second step is for negative v, whose remainder is negative in C++: -1 with period 480 gives
// -1, then 479. The period must be positive.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

// A quintic fade keeps the noise's slope continuous across cell borders.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

double PeriodicNoise::Lattice(int ix, int iy) const {
    std::uint32_t h = seed_ ^ (static_cast<std::uint32_t>(ix) * 0x8DA6B343u) ^
                      (static_cast<std::uint32_t>(iy) * 0xD8163841u);
    h = (h ^ (h >> 16)) * 0x7FEB352Du;
    h = (h ^ (h >> 15)) * 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967295.0;
}

double PeriodicNoise::Sample(double x, double y, int cellsX, int cellsY) const {
    const double u = x * cellsX / width_;
    const double v = y * cellsY / height_;
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const int x0 = Wrap(static_cast<int>(fu), cellsX);
    const int y0 = Wrap(static_cast<int>(fv), cellsY);
    // The right neighbour of the last cell is the first, which closes the seam: with 4 cells over
    // 640 pixels, x = 639 lies in cell 3 and blends towards cell 0.
    const int x1 = Wrap(x0 + 1, cellsX);
    const int y1 = Wrap(y0 + 1, cellsY);
    const double tx = Fade(u - fu);
    const double ty = Fade(v - fv);
    // Each cell count gets its own lattice, so octaves do not echo one another.
    const int layer = cellsX * 1000;
    const double top = Lattice(x0 + layer, y0) * (1 - tx) + Lattice(x1 + layer, y0) * tx;
    const double bottom = Lattice(x0 + layer, y1) * (1 - tx) + Lattice(x1 + layer, y1) * tx;
    return top * (1 - ty) + bottom * ty;
}

double PeriodicNoise::Fractal(double x, double y, int cellsX, int cellsY, int octaves) const {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Doubling keeps the cell counts whole, so the octaves share the picture's period. At
        // least one octave is needed, or the final division is 0 / 0.
        sum += Sample(x, y, cellsX << i, cellsY << i) * weight;
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

Colour& Canvas::At(int x, int y) {
    return pixels_[static_cast<std::size_t>(Wrap(y, height_)) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(Wrap(x, width_))];
}

void Canvas::Blend(int x, int y, Colour colour, double alpha) {
    Colour& pixel = At(x, y);
    pixel = Mix(pixel, colour, Clamp01(alpha));
}

void Canvas::Add(int x, int y, Colour colour, double amount) {
    Colour& pixel = At(x, y);
    pixel = pixel + colour * amount;
}

pictures::RgbImage Canvas::ToRgb() const {
    pictures::RgbImage image(width_, height_);
    // Clamping comes before the narrowing, so an overbright 300 becomes 255 instead of wrapping to
    // 44.
    const auto channel = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        image.rgb[i * 3] = channel(pixels_[i].r);
        image.rgb[i * 3 + 1] = channel(pixels_[i].g);
        image.rgb[i * 3 + 2] = channel(pixels_[i].b);
    }
    return image;
}

}  // namespace zenk::mkdata
