// SPDX-License-Identifier: Zlib
#include "sprites/KsSprites.h"

#include <algorithm>
#include <limits>

#include "platform/BmpDecoder.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"

namespace zenk {

namespace {

// A picture that loads always gets its surface.
static_assert(kMaxBmpSide <= kMaxSurfaceSide && kMaxBmpPixels <= kMaxSurfacePixels);

constexpr int kIndexMaxSpeedX = 1;
constexpr int kIndexMaxSpeedY = 2;
constexpr int kIndexSpeedX = 3;
constexpr int kIndexSpeedY = 4;

// Position arithmetic wraps around as on a 32-bit machine instead of overflowing.
[[nodiscard]] std::int32_t WrappedSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

[[nodiscard]] std::int32_t WrappedDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Clip coordinates are exact in 64 bits; only far-off sprites, which overlap nothing, leave the
// 32-bit range, and saturating keeps their rectangles empty or inverted.
[[nodiscard]] std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Puts one axis of a picture `size` long inside [low, high), stopping it if it had to move.
// The low edge goes first, so a picture longer than the range ends on its high edge.
void ClampAxis(std::int32_t& position, std::int32_t& speed, std::int32_t size, std::int32_t low,
               std::int32_t high) {
    if (position < low) {
        position = low;
        speed = 0;
    }
    if (std::int64_t{position} + size > high) {
        position = WrappedDifference(high, size);
        speed = 0;
    }
}

[[nodiscard]] std::int64_t Magnitude(std::int32_t value) {
    return value < 0 ? -std::int64_t{value} : std::int64_t{value};
}

}  // namespace

// ---- TKsSprite ----

TKsSprite::TKsSprite(IDirectDraw* directDraw) : FDirectDraw(directDraw) {
    DDSURFACEDESC mode;
    mode.dwSize = kSurfaceDescSize;
    // Without a display the mode stays zero, as after a failed GetDisplayMode.
    if (FDirectDraw != nullptr) FDirectDraw->GetDisplayMode(&mode);
    FClipRect = {0, 0, static_cast<std::int32_t>(mode.dwWidth),
                 static_cast<std::int32_t>(mode.dwHeight)};
    FBoundsRect = FClipRect;
}

TKsSprite::~TKsSprite() {
    if (FManager != nullptr) FManager->Remove(this);
}

void TKsSprite::LoadFromFile(const std::string& fileName) {
    TBitmap bitmap;
    // A failing load throws here, before anything of the sprite has changed.
    bitmap.LoadFromFile(fileName);
    FSurface = {};  // the old picture goes even when no new surface comes
    FWidth = bitmap.Width();
    FHeight = bitmap.Height();
    if (FDirectDraw == nullptr) return;

    const DDSURFACEDESC desc =
        OffscreenDesc(static_cast<std::uint32_t>(FWidth), static_cast<std::uint32_t>(FHeight));
    // A refused surface (an empty picture, say) leaves FSurface null: no picture to draw.
    FDirectDraw->CreateSurface(&desc, FSurface.Put(), nullptr);
    if (!FSurface) return;

    HDC dc = nullptr;
    FSurface->GetDC(&dc);
    BitBlt(dc, 0, 0, FWidth, FHeight, bitmap.Canvas()->Handle(), 0, 0, SRCCOPY);
    FSurface->ReleaseDC(dc);
}

void TKsSprite::SharePicture(const TKsSprite& other) {
    // Sharing with itself keeps the picture: the new reference is taken before the old goes.
    FSurface = other.FSurface;
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FColorKeyed = other.FColorKeyed;
}

void TKsSprite::Draw(IDirectDrawSurface* destination) {
    if (!FSurface || !FVisible) return;
    std::int64_t sourceLeft = 0;
    std::int64_t sourceTop = 0;
    std::int32_t x = FX;
    std::int32_t y = FY;
    if (FX < FClipRect.Left) {
        sourceLeft = std::int64_t{FClipRect.Left} - FX;
        x = FClipRect.Left;
    }
    if (FY < FClipRect.Top) {
        sourceTop = std::int64_t{FClipRect.Top} - FY;
        y = FClipRect.Top;
    }
    // Measured from the sprite's own position, not from the cut destination.
    std::int64_t sourceRight = std::int64_t{FClipRect.Right} - FX;
    std::int64_t sourceBottom = std::int64_t{FClipRect.Bottom} - FY;
    if (sourceRight == 0 || sourceBottom == 0) return;
    sourceRight = std::min<std::int64_t>(sourceRight, FWidth);
    sourceBottom = std::min<std::int64_t>(sourceBottom, FHeight);

    // A sprite with no overlap yields an empty or inverted rectangle, which BltFast refuses.
    const TRect source{Saturated(sourceLeft), Saturated(sourceTop), Saturated(sourceRight),
                       Saturated(sourceBottom)};
    const std::uint32_t key = FColorKeyed ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
    destination->BltFast(x, y, FSurface.Get(), &source, key | DDBLTFAST_WAIT);
}

void TKsSprite::Move() {
    if (FOnMove) FOnMove(this);
    // Read after the handler, so a speed it set counts in this step.
    FX = WrappedSum(FX, FSpeedX);
    FY = WrappedSum(FY, FSpeedY);
    const bool outside = IsOutside(FBoundsRect);
    if (outside && FInside) {
        DoLeave();
    } else if (!outside) {
        FInside = true;
    }
}

bool TKsSprite::IsOutside(const TRect& rect) const {
    return FX < rect.Left || FY < rect.Top || std::int64_t{FX} + FWidth > rect.Right ||
           std::int64_t{FY} + FHeight > rect.Bottom;
}

void TKsSprite::ClampToBounds(const TRect& rect) {
    ClampAxis(FX, FSpeedX, FWidth, rect.Left, rect.Right);
    ClampAxis(FY, FSpeedY, FHeight, rect.Top, rect.Bottom);
    FInside = true;
}

void TKsSprite::DoLeave() {
    // Cleared first, so a handler that clamps the sprite back re-arms the event.
    FInside = false;
    if (FOnLeave) FOnLeave(this);
}

void TKsSprite::SetSpeed(int index, std::int32_t value) {
    if (index == kIndexSpeedX && Magnitude(value) <= FMaxSpeedX) FSpeedX = value;
    if (index == kIndexSpeedY && Magnitude(value) <= FMaxSpeedY) FSpeedY = value;
}

void TKsSprite::SetMaxSpeed(int index, std::int32_t value) {
    // The magnitude of the most negative value does not fit; the largest one stands for it.
    const std::int32_t magnitude = Saturated(Magnitude(value));
    if (index == kIndexMaxSpeedX) FMaxSpeedX = magnitude;
    if (index == kIndexMaxSpeedY) FMaxSpeedY = magnitude;
}

void TKsSprite::SetColorKey(std::uint32_t key) {
    if (key == NoColorKey) {
        FColorKeyed = false;
        return;
    }
    FColorKeyed = true;
    // Without a surface only the flag changes; a later picture then needs its key set anew.
    if (!FSurface) return;
    const DDCOLORKEY range{key, key};
    FSurface->SetColorKey(DDCKEY_SRCBLT, &range);
}

// ---- TKsSpriteManager ----

TKsSpriteManager::~TKsSpriteManager() {
    // Each sprite's destructor takes it out of the list.
    while (!FList.empty()) delete FList.front();
}

std::int32_t TKsSpriteManager::Add(TKsSprite* sprite) {
    if (sprite->FManager != nullptr) return -1;
    const auto index = static_cast<std::int32_t>(FList.size());
    FList.push_back(sprite);
    sprite->FManager = this;
    return index;
}

void TKsSpriteManager::Remove(TKsSprite* sprite) {
    const auto found = std::find(FList.begin(), FList.end(), sprite);
    if (found != FList.end()) FList.erase(found);
}

void TKsSpriteManager::MoveAll() {
    // The count is read once: sprites that handlers add are not moved in this pass.
    // A handler that takes sprites out shortens the list; the pass then ends early rather
    // than reach past it.
    const std::size_t count = FList.size();
    for (std::size_t i = 0; i < count && i < FList.size(); ++i) FList[i]->Move();
}

void TKsSpriteManager::DrawAll(IDirectDrawSurface* destination) {
    const std::size_t count = FList.size();
    for (std::size_t i = 0; i < count; ++i) FList[i]->Draw(destination);
}

}  // namespace zenk
