// SPDX-License-Identifier: Zlib
#pragma once
// Drawing helpers of the data maker: a seeded random source, value noise that repeats with the
// picture, and a floating-point canvas whose edges wrap round, so that whatever is drawn on it
// tiles seamlessly. Everything is a pure function of its seeds: the same run, the same bytes.

#include <cstdint>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace zenk::mkdata {

// A colour with channels 0..255, kept unrounded while the picture is composed.
struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
};

[[nodiscard]] Colour operator+(Colour a, Colour b);
[[nodiscard]] Colour operator*(Colour c, double k);
[[nodiscard]] Colour Mix(Colour a, Colour b, double t);
[[nodiscard]] double Clamp01(double v);
[[nodiscard]] double SmoothStep(double edge0, double edge1, double v);

// SplitMix64: a small generator whose sequence is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    double Uniform(double lo, double hi);

private:
    std::uint64_t state_;  // advanced by a fixed odd step each draw
};

// Value noise in 0..1 over a width x height picture, periodic in both axes: the lattice has a
// whole number of cells across each axis, and the cell indices wrap.
class PeriodicNoise {
public:
    PeriodicNoise(std::uint32_t seed, int width, int height)
        : seed_(seed), width_(width), height_(height) {}
    // One octave with cellsX x cellsY lattice cells over the picture.
    [[nodiscard]] double Sample(double x, double y, int cellsX, int cellsY) const;
    // Octaves of doubling cell counts and halving weight, normalised to 0..1.
    [[nodiscard]] double Fractal(double x, double y, int cellsX, int cellsY, int octaves) const;

private:
    [[nodiscard]] double Lattice(int ix, int iy) const;

    std::uint32_t seed_;  // picks the lattice values
    int width_;           // the period along x, in pixels
    int height_;          // the period along y, in pixels
};

// A picture being composed; coordinates outside it wrap round to the opposite edge.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(Index(width, height)) {}
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] Colour& At(int x, int y);
    // Paints colour over the pixel with the given opacity (0..1).
    void Blend(int x, int y, Colour colour, double alpha);
    // Adds light to the pixel, as a glow does.
    void Add(int x, int y, Colour colour, double amount);
    [[nodiscard]] pictures::RgbImage ToRgb() const;

private:
    [[nodiscard]] static std::size_t Index(int w, int h) {
        return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;  // row by row, top-down
};

}  // namespace zenk::mkdata
