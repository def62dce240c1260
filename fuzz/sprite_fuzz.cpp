// SPDX-License-Identifier: Zlib
// libFuzzer target for the sprite: a fresh sprite on a fresh destination goes through a
// sequence of Draw, Move, ClampToBounds and setters with positions, speeds and rectangles
// anywhere in the 32-bit range, each step checked against a model. Clip rectangles stay within
// the destination, as Draw asks of its caller.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "fuzz/FuzzDisplay.h"
#include "fuzz/SpriteCase.h"
#include "platform/Files.h"
#include "sprites/KsSprites.h"
#include "tools/pictures/BmpWriter.h"

namespace {

using zenk::fuzz::Display;
using zenk::fuzz::MakeSurface;
using zenk::fuzz::Pixels;
using zenk::fuzz::SpriteOp;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

std::int32_t Wrapped(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

using Surface = zenk::Ref<zenk::IDirectDrawSurface>;

// A sprite loaded from a picture file with black pixels for the key, and the pixels it holds.
// Loading converts every colour to the palette, far slower than a step, so each picture is
// loaded once and its sprite reset for every input.
struct Picture {
    std::string path;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> pixels;
    std::unique_ptr<zenk::TKsSprite> sprite;
};

class Pictures {
public:
    Pictures() {
        std::filesystem::create_directories(folder_);
        const std::int32_t sizes[][2] = {{1, 1}, {7, 5}, {64, 48}, {160, 2}, {2, 160}, {33, 17}};
        for (const auto& size : sizes) Add(size[0], size[1]);
    }
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
    ~Pictures() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    [[nodiscard]] Picture& At(std::uint8_t index) { return pictures_[index % pictures_.size()]; }

private:
    void Add(std::int32_t width, std::int32_t height) {
        zenk::pictures::RgbImage image(width, height);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t* p = image.At(x, y);
                const bool black = (x * 7 + y * 3) % 5 == 0;
                p[0] = black ? 0 : static_cast<std::uint8_t>(x * 40);
                p[1] = black ? 0 : static_cast<std::uint8_t>(y * 40);
                p[2] = black ? 0 : 255;
            }
        Picture picture{folder_ + "/" + std::to_string(pictures_.size()) + ".bmp",
                        width,
                        height,
                        {},
                        std::make_unique<zenk::TKsSprite>(&Display())};
        zenk::WriteFileBytes(picture.path, zenk::pictures::EncodeBmp24(image));
        picture.sprite->LoadFromFile(picture.path);
        Check(picture.sprite->Width() == width && picture.sprite->Height() == height);
        // Drawn unkeyed onto a surface of its own size, the sprite shows its whole picture.
        picture.sprite->SetClipRect({0, 0, width, height});
        const Surface canvas = MakeSurface(width, height);
        picture.sprite->Draw(canvas.Get());
        picture.pixels = Pixels(*canvas);
        pictures_.push_back(std::move(picture));
    }

    std::string folder_ = (std::filesystem::temp_directory_path() /
                           ("zenk-sprite-fuzz-" + std::to_string(::getpid())))
                              .string();
    std::vector<Picture> pictures_;
};

// What the model knows beyond the sprite's own getters.
struct Model {
    bool inside = true;  // the sprite's record that arms OnLeave
    bool keyed = false;
    std::uint32_t key = 0;
    bool clampOnLeave = false;
    int leaves = 0;  // OnLeave calls seen by the handler

    void Leave(zenk::TKsSprite* sprite) {
        ++leaves;
        if (clampOnLeave) sprite->ClampToBounds(sprite->BoundsRect());
    }
};

// A rectangle's coordinates folded into [0, width] x [0, height], edges in order.
zenk::TRect Within(const zenk::TRect& r, std::int32_t width, std::int32_t height) {
    auto fold = [](std::int32_t v, std::int32_t size) {
        const std::int64_t span = std::int64_t{size} + 1;
        return static_cast<std::int32_t>((std::int64_t{v} % span + span) % span);
    };
    const std::int32_t left = fold(r.Left, width);
    const std::int32_t right = fold(r.Right, width);
    const std::int32_t top = fold(r.Top, height);
    const std::int32_t bottom = fold(r.Bottom, height);
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

// Draw changes exactly the pixels where the picture meets the clip rectangle, to the picture's
// (keyed ones skipped), and no other destination pixel.
void CheckDraw(zenk::TKsSprite& sprite, const Picture& picture, const Model& model,
               zenk::IDirectDrawSurface& destination) {
    std::vector<std::uint8_t> expected = Pixels(destination);
    const zenk::TRect& clip = sprite.ClipRect();
    const std::int64_t left = std::max<std::int64_t>(clip.Left, sprite.X());
    const std::int64_t right =
        std::min<std::int64_t>(clip.Right, std::int64_t{sprite.X()} + picture.width);
    const std::int64_t top = std::max<std::int64_t>(clip.Top, sprite.Y());
    const std::int64_t bottom =
        std::min<std::int64_t>(clip.Bottom, std::int64_t{sprite.Y()} + picture.height);
    if (sprite.Visible())
        for (std::int64_t y = top; y < bottom; ++y)
            for (std::int64_t x = left; x < right; ++x) {
                const std::uint8_t b = picture.pixels[static_cast<std::size_t>(
                    (y - sprite.Y()) * picture.width + (x - sprite.X()))];
                if (model.keyed && model.key <= 255 && b == model.key) continue;
                expected[static_cast<std::size_t>(y * destination.Pitch() + x)] = b;
            }
    sprite.Draw(&destination);
    Check(Pixels(destination) == expected);
}

// The sprite after ClampToBounds(r), against where it was and how fast it went before: inside a
// rectangle that is large enough, else its right and bottom edges on the rectangle's, and only
// the axes it corrected stopped.
void CheckClamp(const zenk::TKsSprite& sprite, const zenk::TRect& r, std::int32_t x, std::int32_t y,
                std::int32_t speedX, std::int32_t speedY) {
    auto axis = [](std::int32_t now, std::int32_t before, std::int32_t speedNow,
                   std::int32_t speedBefore, std::int32_t low, std::int32_t high,
                   std::int32_t size) {
        const bool corrected = before < low || std::int64_t{std::max(before, low)} + size > high;
        Check(speedNow == (corrected ? 0 : speedBefore));
        if (std::int64_t{high} - size >= low) {
            Check(now >= low && std::int64_t{now} + size <= high);
        } else {
            Check(now == Wrapped(std::int64_t{high} - size));
        }
    };
    axis(sprite.X(), x, sprite.SpeedX(), speedX, r.Left, r.Right, sprite.Width());
    axis(sprite.Y(), y, sprite.SpeedY(), speedY, r.Top, r.Bottom, sprite.Height());
}

void Clamp(zenk::TKsSprite& sprite, const zenk::TRect& r, Model& model) {
    const std::int32_t x = sprite.X();
    const std::int32_t y = sprite.Y();
    const std::int32_t speedX = sprite.SpeedX();
    const std::int32_t speedY = sprite.SpeedY();
    sprite.ClampToBounds(r);
    model.inside = true;
    CheckClamp(sprite, r, x, y, speedX, speedY);
}

// Move adds the speed with 32-bit wrap-around, and fires OnLeave exactly when the step ends
// outside the bounds after one that ended inside (or a clamp).
void CheckMove(zenk::TKsSprite& sprite, Model& model) {
    const std::int32_t x = Wrapped(std::int64_t{sprite.X()} + sprite.SpeedX());
    const std::int32_t y = Wrapped(std::int64_t{sprite.Y()} + sprite.SpeedY());
    const std::int32_t speedX = sprite.SpeedX();
    const std::int32_t speedY = sprite.SpeedY();
    const int leavesBefore = model.leaves;
    sprite.Move();
    const zenk::TRect& bounds = sprite.BoundsRect();
    const bool outside = x < bounds.Left || y < bounds.Top ||
                         std::int64_t{x} + sprite.Width() > bounds.Right ||
                         std::int64_t{y} + sprite.Height() > bounds.Bottom;
    const bool fires = outside && model.inside;
    Check(model.leaves == leavesBefore + (fires ? 1 : 0));
    if (fires && model.clampOnLeave) {
        CheckClamp(sprite, bounds, x, y, speedX, speedY);
        model.inside = true;
    } else {
        Check(sprite.X() == x && sprite.Y() == y);
        Check(sprite.IsOutside(bounds) == outside);
        model.inside = !outside;
    }
}

// A speed beyond its maximum is refused; a maximum is a magnitude.
void SetSpeed(zenk::TKsSprite& sprite, bool horizontal, std::int32_t value) {
    const std::int32_t before = horizontal ? sprite.SpeedX() : sprite.SpeedY();
    const std::int32_t maximum = horizontal ? sprite.MaxSpeedX() : sprite.MaxSpeedY();
    if (horizontal) {
        sprite.SetSpeedX(value);
    } else {
        sprite.SetSpeedY(value);
    }
    const std::int64_t magnitude = value < 0 ? -std::int64_t{value} : value;
    Check((horizontal ? sprite.SpeedX() : sprite.SpeedY()) ==
          (magnitude <= maximum ? value : before));
}

void SetMaxSpeed(zenk::TKsSprite& sprite, bool horizontal, std::int32_t value) {
    if (horizontal) {
        sprite.SetMaxSpeedX(value);
    } else {
        sprite.SetMaxSpeedY(value);
    }
    const std::int64_t magnitude = value < 0 ? -std::int64_t{value} : value;
    Check((horizontal ? sprite.MaxSpeedX() : sprite.MaxSpeedY()) ==
          std::min<std::int64_t>(magnitude, std::numeric_limits<std::int32_t>::max()));
}

void Step(const zenk::fuzz::SpriteStep& step, zenk::TKsSprite& sprite, const Picture& picture,
          Model& model, zenk::IDirectDrawSurface& destination) {
    switch (step.op) {
        case SpriteOp::Draw:
            CheckDraw(sprite, picture, model, destination);
            break;
        case SpriteOp::Move:
            CheckMove(sprite, model);
            break;
        case SpriteOp::ClampTo:
            Clamp(sprite, step.rect, model);
            break;
        case SpriteOp::ClampToOwnBounds:
            Clamp(sprite, sprite.BoundsRect(), model);
            break;
        case SpriteOp::SetMaxSpeeds:
            SetMaxSpeed(sprite, true, step.a);
            SetMaxSpeed(sprite, false, step.b);
            break;
        case SpriteOp::SetSpeeds:
            SetSpeed(sprite, true, step.a);
            SetSpeed(sprite, false, step.b);
            break;
        case SpriteOp::SetPosition:
            sprite.SetX(step.a);
            sprite.SetY(step.b);
            break;
        case SpriteOp::SetClip:
            sprite.SetClipRect(Within(step.rect, destination.Width(), destination.Height()));
            break;
        case SpriteOp::SetBounds:
            sprite.SetBoundsRect(step.rect);
            break;
        case SpriteOp::SetVisible:
            sprite.SetVisible((step.a & 1) != 0);
            break;
        case SpriteOp::SetKey:
            model.keyed = (step.b & 1) == 0;
            model.key = static_cast<std::uint32_t>(step.a);
            if (model.key == zenk::NoColorKey) model.keyed = false;
            sprite.SetColorKey(model.keyed ? model.key : zenk::NoColorKey);
            break;
        case SpriteOp::ClampOnLeave:
            model.clampOnLeave = (step.a & 1) != 0;
            break;
        case SpriteOp::Count:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Pictures pictures;
    zenk::fuzz::ByteReader in({data, size});
    const zenk::fuzz::SpriteSetup setup = zenk::fuzz::ReadSpriteSetup(in);
    Picture& picture = pictures.At(setup.picture);
    const Surface destination = MakeSurface(setup.destinationWidth, setup.destinationHeight);
    zenk::fuzz::FillPixels(
        {destination->Bits(), static_cast<std::size_t>(setup.destinationWidth) *
                                  static_cast<std::size_t>(setup.destinationHeight)},
        setup.pixelSeed);

    // Every field back to a fresh sprite's, the clip and bounds the whole destination.
    Model model;
    zenk::TKsSprite& sprite = *picture.sprite;
    const zenk::TRect whole{0, 0, setup.destinationWidth, setup.destinationHeight};
    sprite.ClampToBounds({0, 0, 0, 0});  // re-arms OnLeave
    sprite.SetMaxSpeedX(0);
    sprite.SetMaxSpeedY(0);
    sprite.SetSpeedX(0);
    sprite.SetSpeedY(0);
    sprite.SetX(0);
    sprite.SetY(0);
    sprite.SetVisible(true);
    sprite.SetColorKey(zenk::NoColorKey);
    sprite.SetClipRect(whole);
    sprite.SetBoundsRect(whole);
    sprite.SetOnLeave(zenk::TKsSpriteEvent::Bind<&Model::Leave>(&model));
    for (int i = 0; i < zenk::fuzz::kMaxSteps && !in.AtEnd(); ++i)
        Step(zenk::fuzz::ReadSpriteStep(in), sprite, picture, model, *destination);
    return 0;
}
