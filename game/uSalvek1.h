// SPDX-License-Identifier: Zlib
#pragma once
// TForm1, the game: a background picture that scrolls down without end and the player's ship
// over it, in exclusive full screen at 640 x 480 x 8. FormCreate prepares what needs no display;
// FormActivate takes the display, decodes the background, makes the ship and installs AppIdle,
// which makes a frame whenever 30 ms have passed: show the page composed last time, move the
// sprites, scroll, compose the next page.

#include <cstdint>
#include <memory>

#include "display/DirectDraw.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "sprites/KsSprites.h"
#include "timing/KsStopWatch.h"

namespace zenk {

class TForm1 final : public TForm {
public:
    TForm1();
    ~TForm1() override;

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    // Gives everything back in this order: sprites, primary (with its back buffer), background
    // surface, the display itself, the background bitmap, the stopwatch.
    void FormDestroy(TObject* Sender);

    void InitDirectDraw();
    void AppIdle(TObject* Sender, bool& Done);
    void FlipPages();
    void DrawFrame();
    void ShipMove(TKsSprite* Sender);
    void ShipLeave(TKsSprite* Sender);

    // Read-only views for tools and tests.
    [[nodiscard]] std::int32_t ScrollOffset() const { return FScrollOffset; }
    [[nodiscard]] std::uint32_t LastTick() const { return FLastTick; }
    [[nodiscard]] const TKsSpriteManager* Sprites() const { return FSprites.get(); }
    [[nodiscard]] IDirectDrawSurface* Primary() const { return FPrimary; }
    [[nodiscard]] IDirectDrawSurface* BackBuffer() const { return FBackBuffer; }
    [[nodiscard]] IDirectDrawSurface* Background() const { return FBackground; }
    [[nodiscard]] IDirectDraw* DirectDraw() const { return FDirectDraw; }

private:
    void LoadBackground();

    std::unique_ptr<TKsStopWatch> FStopWatch;    // owned
    std::int32_t FScrollSpeed = 0;               // rows the picture moves down a frame
    std::unique_ptr<TKsSpriteManager> FSprites;  // the ship's set; owned
    std::int32_t FScrollOffset = 0;              // 0 to 479
    std::uint32_t FLastTick = 0;                 // clock at the start of the last frame
    std::unique_ptr<TBitmap> FBackgroundBitmap;  // the decoded picture; kept to the end
    IDirectDraw* FDirectDraw = nullptr;          // owned
    DDSURFACEDESC FSurfaceDesc;                  // passed to both surface creations
    IDirectDrawSurface* FPrimary = nullptr;      // owned, with its flipping chain
    IDirectDrawSurface* FBackBuffer = nullptr;   // the chain's; every frame is composed here
    IDirectDrawSurface* FBackground = nullptr;   // the picture, 640 x 480; owned
    DDSCAPS FBackBufferCaps;                     // passed to GetAttachedSurface
};

extern TForm1* Form1;

}  // namespace zenk
