// SPDX-License-Identifier: Zlib
// Writes the sprite fuzzer's seed corpus into the folder given: the game's ship flying into the
// screen's edges and clamped back, pictures cut at every edge of a clip rectangle, and
// positions, speeds and bounds at the integer limits.

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/SpriteCase.h"
#include "platform/Files.h"

namespace {

using zenk::fuzz::SpriteOp;
using zenk::fuzz::SpriteStep;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

SpriteStep Op(SpriteOp op, std::int32_t a = 0, std::int32_t b = 0, zenk::TRect rect = {}) {
    return {op, a, b, rect};
}

std::vector<std::uint8_t> Seed(std::uint8_t picture, std::int32_t width, std::int32_t height,
                               const std::vector<SpriteStep>& steps) {
    zenk::fuzz::ByteWriter out;
    zenk::fuzz::WriteSpriteSetup({picture, width, height, 0x5EED0010u}, out);
    for (const SpriteStep& step : steps) zenk::fuzz::WriteSpriteStep(step, out);
    return out.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<std::uint8_t>> seeds = {
        // The ship: keyed on black, speeds up to 10, clamped whenever it leaves the screen.
        Seed(2, 200, 150,
             {Op(SpriteOp::SetKey, 0), Op(SpriteOp::ClampOnLeave, 1),
              Op(SpriteOp::SetMaxSpeeds, 10, -10), Op(SpriteOp::SetPosition, 68, 51),
              Op(SpriteOp::SetSpeeds, 10, 8), Op(SpriteOp::Draw), Op(SpriteOp::Move),
              Op(SpriteOp::Move), Op(SpriteOp::Draw), Op(SpriteOp::Move), Op(SpriteOp::Move),
              Op(SpriteOp::Move), Op(SpriteOp::Move), Op(SpriteOp::Move), Op(SpriteOp::Move),
              Op(SpriteOp::Move), Op(SpriteOp::Draw)}),
        // Cut on each side of a clip rectangle inside the destination.
        Seed(5, 120, 90,
             {Op(SpriteOp::SetClip, 0, 0, {20, 10, 100, 80}), Op(SpriteOp::SetPosition, 5, 30),
              Op(SpriteOp::Draw), Op(SpriteOp::SetPosition, 90, 30), Op(SpriteOp::Draw),
              Op(SpriteOp::SetPosition, 40, 0), Op(SpriteOp::Draw),
              Op(SpriteOp::SetPosition, 40, 75), Op(SpriteOp::Draw),
              Op(SpriteOp::SetPosition, 100, 80), Op(SpriteOp::Draw),
              Op(SpriteOp::SetPosition, -40, -20), Op(SpriteOp::Draw)}),
        // A picture wider than its clip and its bounds.
        Seed(3, 100, 20,
             {Op(SpriteOp::SetClip, 0, 0, {10, 0, 90, 20}), Op(SpriteOp::SetPosition, -30, 5),
              Op(SpriteOp::Draw), Op(SpriteOp::ClampTo, 0, 0, {0, 0, 100, 20}), Op(SpriteOp::Draw),
              Op(SpriteOp::SetVisible, 0), Op(SpriteOp::Draw)}),
        // The integer limits: positions, speeds, maxima and bounds.
        Seed(2, 64, 48,
             {Op(SpriteOp::SetMaxSpeeds, kMin, kMax), Op(SpriteOp::SetSpeeds, kMax, kMin + 1),
              Op(SpriteOp::SetPosition, kMax - 3, kMin + 2), Op(SpriteOp::Move), Op(SpriteOp::Draw),
              Op(SpriteOp::SetBounds, 0, 0, {kMin, kMin, kMax, kMax}), Op(SpriteOp::Move),
              Op(SpriteOp::ClampToOwnBounds), Op(SpriteOp::Draw),
              Op(SpriteOp::ClampTo, 0, 0, {kMax - 10, kMin, kMax, kMin + 5}), Op(SpriteOp::Draw),
              Op(SpriteOp::SetPosition, kMax, kMax), Op(SpriteOp::Draw)}),
        // Keys beyond a byte and off again.
        Seed(1, 30, 30,
             {Op(SpriteOp::SetKey, 300), Op(SpriteOp::Draw), Op(SpriteOp::SetKey, 0, 1),
              Op(SpriteOp::SetPosition, 29, 29), Op(SpriteOp::Draw)}),
    };
    int n = 0;
    for (const auto& seed : seeds)
        zenk::WriteFileBytes(std::string(argv[1]) + "/seed" + std::to_string(++n), seed);
    return 0;
}
