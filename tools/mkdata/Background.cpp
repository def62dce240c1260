// SPDX-License-Identifier: Zlib
#include <cmath>
#include <numbers>

#include "tools/mkdata/Canvas.h"
#include "tools/mkdata/Scenes.h"

namespace zenk::mkdata {

namespace {

// Composes the backdrop as layers on one Canvas. The nebula assigns a value to every pixel and so
// has to come first; stars and galaxy add light to it, while planet, moon and asteroids are
// blended over what is already there, so the order of calls decides what hides what. The round
// bodies share DrawBody, which hands a surface normal to a colouring function that shades it
// through Lit. Noise and random seeds are fixed, so the picture does not vary from run to run.
constexpr double kPi = std::numbers::pi;

// A surface point of a round body: its unit normal, towards the viewer for nz.
struct Normal {
    double x;
    double y;
    double z;
};

// The cosine of the angle between normal and light, with negative values cut to zero for the side
// turned away. Rows grow downwards, so a negative ly means light from above. A normal of (0, 0, 1)
// gives 0.70 / 0.9975, about 0.70.
double Lit(const Normal& n) {
    // Light from the upper left, a little in front.
    constexpr double lx = -0.55, ly = -0.45, lz = 0.70;
    const double length = std::hypot(lx, ly, lz);
    return std::fmax(0.0, (n.x * lx + n.y * ly + n.z * lz) / length);
}

// Paints a round body, its radius scaled by outline(angle) for lumpy ones; surface(x, y, n)
// gives each pixel's colour. The rim is blended into what lies behind.
template <typename Outline, typename Surface>
void DrawBody(Canvas& canvas, double cx, double cy, double radius, Outline outline,
              Surface surface) {
    // The box has to hold the widest outline, so outline may go up to about 1.5. At a peak of
    // 1.30, radius 20 puts the edge at 26, well inside a reach of 32.
    const int reach = static_cast<int>(radius * 1.5) + 2;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double px = std::floor(cx) + dx + 0.5 - cx;
            const double py = std::floor(cy) + dy + 0.5 - cy;
            const double distance = std::hypot(px, py);
            const double edge = radius * outline(std::atan2(py, px));
            // A ramp one pixel wide: a centre exactly on the edge gets 0.5, one half a pixel
            // inside gets 1, and one half a pixel outside gets 0 and is skipped.
            const double coverage = Clamp01(edge - distance + 0.5);
            if (coverage <= 0) continue;
            // Rim pixels can lie up to half a pixel past the edge; without the cap, 1 - s * s
            // would go negative there and its square root would be NaN.
            const double s = std::fmin(distance / edge, 1.0);
            const Normal n{px / edge, py / edge, std::sqrt(1 - s * s)};
            // x and y may lie outside the picture. Canvas and the noise both wrap them, so a body
            // cut by one edge continues on the opposite one.
            const int x = static_cast<int>(std::floor(cx)) + dx;
            const int y = static_cast<int>(std::floor(cy)) + dy;
            canvas.Blend(x, y, surface(x, y, n), coverage);
        }
    }
}

double Round(double) { return 1.0; }

void DrawNebula(Canvas& canvas) {
    const PeriodicNoise density(11, canvas.Width(), canvas.Height());
    const PeriodicNoise region(23, canvas.Width(), canvas.Height());
    const PeriodicNoise hue(37, canvas.Width(), canvas.Height());
    const PeriodicNoise dust(41, canvas.Width(), canvas.Height());
    const Colour deep{4, 6, 22}, indigo{16, 10, 44};
    const Colour violet{150, 40, 185}, teal{20, 140, 185}, rose{255, 120, 185};
    for (int y = 0; y < canvas.Height(); ++y) {
        // A slow periodic swell keeps the backdrop from being one flat colour.
        const Colour base = Mix(deep, indigo, 0.5 + 0.5 * std::cos(2 * kPi * y / canvas.Height()));
        for (int x = 0; x < canvas.Width(); ++x) {
            const double n = density.Fractal(x, y, 4, 3, 6);
            const double area = SmoothStep(0.30, 0.60, region.Fractal(x, y, 2, 2, 3));
            const double cloud = SmoothStep(0.36, 0.70, n) * area;
            const double lanes = SmoothStep(0.50, 0.68, dust.Fractal(x, y, 8, 6, 4));
            // The threshold starts well above the cloud's 0.36, so the rose appears only where the
            // cloud is already dense.
            const double core = SmoothStep(0.58, 0.80, n) * area;
            const Colour tint =
                Mix(violet, teal, SmoothStep(0.35, 0.65, hue.Fractal(x, y, 2, 2, 3)));
            // Full dust leaves a quarter of the tint but none of the rose. The sum may pass 255,
            // which is cut off only in ToRgb.
            canvas.At(x, y) =
                base + tint * (cloud * (1 - 0.75 * lanes)) + rose * (0.8 * core * (1 - lanes));
        }
    }
}

// A star's light: a round glow, with spikes for the bright ones.
void DrawStar(Canvas& canvas, int x, int y, Colour tint, double brightness, double size,
              int spikes) {
    // The box reaches past three sizes, where the glow has dropped below exp(-9), about 0.0001, so
    // its square border does not show.
    const int reach = static_cast<int>(size * 3) + 1;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::hypot(dx, dy) / size;
            canvas.Add(x + dx, y + dy, tint, brightness * std::exp(-d * d));
        }
    // Starts at 1 because the glow has already lit the centre. With 11 spikes, fall runs from
    // 11/12 down to 1/12.
    for (int k = 1; k <= spikes; ++k) {
        const double fall = 1 - static_cast<double>(k) / (spikes + 1);
        const double amount = 0.7 * brightness * fall * fall;
        canvas.Add(x + k, y, tint, amount);
        canvas.Add(x - k, y, tint, amount);
        canvas.Add(x, y + k, tint, amount);
        canvas.Add(x, y - k, tint, amount);
    }
}

void DrawStars(Canvas& canvas) {
    const Colour tints[] = {{190, 210, 255}, {255, 255, 255}, {255, 240, 200}, {255, 200, 150}};
    // One generator serves all three groups and a star takes five draws, so changing a count or
    // the order of draws alters the stars that follow.
    Random random(2024);
    const auto place = [&](int count, double minB, double maxB, double minS, double maxS,
                           int spikes) {
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(random.Uniform(0, canvas.Width()));
            const int y = static_cast<int>(random.Uniform(0, canvas.Height()));
            const Colour tint = tints[random.Next() % 4];
            // Squaring favours dim stars, as the sky does.
            const double t = random.Uniform(0, 1);
            const double brightness = minB + (maxB - minB) * t * t;
            DrawStar(canvas, x, y, tint, brightness, random.Uniform(minS, maxS), spikes);
        }
    };
    place(1400, 0.12, 0.75, 0.35, 0.5, 0);
    place(160, 0.6, 1.0, 0.55, 0.8, 0);
    place(16, 0.9, 1.0, 1.2, 1.8, 11);
}

// A tilted two-armed spiral of bluish light round a warm core.
void DrawGalaxy(Canvas& canvas, double cx, double cy) {
    const double cosTilt = std::cos(0.55), sinTilt = std::sin(0.55), squash = 0.4;
    const Colour arms{150, 175, 255}, core{255, 230, 190};
    for (int dy = -60; dy <= 60; ++dy)
        for (int dx = -90; dx <= 90; ++dx) {
            // Turns the pixel into the galaxy's own axes and stretches the short one, so circles
            // of r show as tilted ellipses.
            const double u = dx * cosTilt + dy * sinTilt;
            const double v = (-dx * sinTilt + dy * cosTilt) / squash;
            const double r = std::hypot(u, v);
            // Doubling the angle gives two arms and hides the jump of atan2, which becomes two
            // whole turns. The logarithm winds the arms, and the + 1 keeps it finite at the
            // centre.
            const double spiral =
                0.5 + 0.5 * std::cos(2 * std::atan2(v, u) - 3.0 * std::log(r + 1));
            const double glow = std::exp(-r / 20) * (0.2 + 0.8 * spiral * spiral);
            canvas.Add(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, arms, 0.9 * glow);
            canvas.Add(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, core,
                       std::exp(-r * r / 40));
        }
}

// The ring as seen tilted; the far half goes behind the planet, the near half in front.
void DrawRing(Canvas& canvas, double cx, double cy, double radius, bool nearHalf) {
    const double cosTilt = std::cos(-0.32), sinTilt = std::sin(-0.32), squash = 0.27;
    const Colour dust{215, 190, 150};
    const int reach = static_cast<int>(radius * 2.3);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const double u = dx * cosTilt + dy * sinTilt;
            const double v = -dx * sinTilt + dy * cosTilt;
            // A pixel on the dividing line has v == 0 and belongs to the near half, so the two
            // calls share no pixel.
            if ((v >= 0) != nearHalf) continue;
            const double r = std::hypot(u, v / squash) / radius;
            if (r < 1.35 || r > 2.15) continue;
            const double gap = SmoothStep(0.02, 0.06, std::fabs(r - 1.78));
            const double bands = 0.6 + 0.4 * std::sin(r * 38);
            // The last SmoothStep has its edges reversed and so falls outwards: r = 2.10 gives
            // 0.5, r = 2.15 gives 0.
            canvas.Blend(
                static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, dust,
                0.85 * bands * gap * SmoothStep(1.35, 1.42, r) * SmoothStep(2.15, 2.05, r));
        }
}

void DrawPlanet(Canvas& canvas, double cx, double cy, double radius) {
    const PeriodicNoise swirl(53, canvas.Width(), canvas.Height());
    const Colour cream{240, 215, 165}, tan{205, 145, 85}, rust{150, 70, 40};
    const Colour haze{90, 150, 255};
    DrawRing(canvas, cx, cy, radius, false);
    DrawBody(canvas, cx, cy, radius, Round, [&](int x, int y, const Normal& n) {
        // n.x tilts the bands, and the centred noise shifts them by at most 0.04 either way.
        const double latitude = n.y + 0.12 * n.x + 0.08 * (swirl.Fractal(x, y, 16, 12, 3) - 0.5);
        const double band = 0.5 + 0.5 * std::sin(latitude * 17);
        const Colour surface = Mix(Mix(rust, tan, band), cream, SmoothStep(0.75, 0.95, band));
        const double light = Lit(n);
        // 0 where the surface faces the viewer, 1 at the rim. Cubing keeps the haze to a thin
        // edge: n.z = 0.5 gives only 0.125.
        const double rim = std::pow(1 - n.z, 3);
        return surface * (0.06 + 0.94 * light) + haze * (0.9 * rim * (0.3 + light));
    });
    DrawRing(canvas, cx, cy, radius, true);
}

// Rock mottled by a fine noise, darker in its hollows.
Colour Rock(const PeriodicNoise& pits, Colour stone, int x, int y, const Normal& n) {
    const double mottle = 0.7 + 0.45 * SmoothStep(0.35, 0.65, pits.Fractal(x, y, 64, 48, 3));
    return stone * (mottle * (0.05 + 0.95 * Lit(n)));
}

void DrawMoon(Canvas& canvas, double cx, double cy, double radius) {
    const PeriodicNoise pits(67, canvas.Width(), canvas.Height());
    DrawBody(canvas, cx, cy, radius, Round, [&](int x, int y, const Normal& n) {
        return Rock(pits, {170, 166, 160}, x, y, n);
    });
}

void DrawAsteroids(Canvas& canvas) {
    const PeriodicNoise pits(71, canvas.Width(), canvas.Height());
    struct Asteroid {
        double x, y, radius;
    };
    // A loose belt from the middle left down to the lower right.
    const Asteroid belt[] = {{70, 262, 15}, {128, 300, 8},  {196, 318, 20},
                             {252, 362, 6}, {300, 378, 12}, {360, 410, 5},
                             {96, 352, 6},  {428, 226, 9},  {610, 150, 7}};
    Random random(77);
    for (const Asteroid& a : belt) {
        const double p1 = random.Uniform(0, 2 * kPi), p2 = random.Uniform(0, 2 * kPi);
        const double p3 = random.Uniform(0, 2 * kPi);
        // Whole multiples of the angle let the outline close where atan2 jumps from pi to -pi. The
        // factor stays between 0.70 and 1.30, within the box DrawBody scans.
        const auto lumps = [=](double angle) {
            return 1 + 0.16 * std::sin(2 * angle + p1) + 0.09 * std::sin(3 * angle + p2) +
                   0.05 * std::sin(5 * angle + p3);
        };
        DrawBody(canvas, a.x, a.y, a.radius, lumps, [&](int x, int y, const Normal& n) {
            return Rock(pits, {140, 118, 96}, x, y, n);
        });
    }
}

}  // namespace

pictures::RgbImage RenderBackground() {
    Canvas canvas(kBackgroundWidth, kBackgroundHeight);
    DrawNebula(canvas);
    DrawStars(canvas);
    DrawGalaxy(canvas, 505, 318);
    DrawPlanet(canvas, 170, 118, 54);
    // The moon straddles the bottom edge, so the wrap-round shows at once if it were broken.
    DrawMoon(canvas, 548, 468, 24);
    DrawAsteroids(canvas);
    return canvas.ToRgb();
}

}  // namespace zenk::mkdata
