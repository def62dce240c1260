// SPDX-License-Identifier: Zlib
#pragma once
// The sprite engine: TKsSprite, one movable picture on the display, and TKsSpriteManager,
// which owns a list of sprites and moves and draws them once a frame. A sprite holds an
// off-screen surface with its picture, an integer position, a speed per axis held within a
// maximum, a clip rectangle that confines its drawing and a bounds rectangle it is meant to
// stay in. Use: construct; LoadFromFile or SharePicture; SetColorKey (after every LoadFromFile,
// if keying is wanted); speeds, position, events; Move and Draw once a frame, normally through
// a manager; delete, from anywhere: a sprite in a manager's list takes itself out of it.

#include <cstdint>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Rect.h"
#include "display/Ref.h"
#include "platform/Classes.h"

namespace zenk {

class TKsSprite;
class TKsSpriteManager;

// An event of a sprite, called with the sprite that fires it.
using TKsSpriteEvent = TMethod<TKsSprite*>;

// The ColorKey value that switches keying off.
inline constexpr std::uint32_t NoColorKey = 0x1FFFFFFF;

class TKsSprite : public TObject {
public:
    // `directDraw` is held, not owned, and must outlive the sprite. Clip and bounds rectangles
    // start as its whole display mode; a null one (no display) leaves them (0, 0, 0, 0), and
    // LoadFromFile then makes no surface.
    explicit TKsSprite(IDirectDraw* directDraw);
    // Releases the surface and leaves the manager that the sprite names.
    ~TKsSprite() override;
    TKsSprite(const TKsSprite&) = delete;
    TKsSprite& operator=(const TKsSprite&) = delete;

    // Replaces picture, size and surface with those of the bitmap file. The new surface has no
    // colour key. Throws the loader's exception with the sprite unchanged.
    void LoadFromFile(const std::string& fileName);
    // Takes the picture, size, surface and keying of `other`. Both then hold the surface, so
    // many sprites showing one picture draw it from one copy in the cache instead of one copy
    // each. The key value lives on the surface: one set through either sprite is the key of
    // both, while whether each draws keyed stays its own. A later LoadFromFile gives the sprite
    // a picture of its own again. Allocates nothing.
    void SharePicture(const TKsSprite& other);
    // One blit of the picture at (X, Y), cut to ClipRect, which must lie within `destination`.
    void Draw(IDirectDrawSurface* destination);
    // OnMove, then position += speed, then the bounds test: OnLeave when the step ends with
    // the sprite no longer wholly inside its bounds, once, until a step ends inside again or
    // ClampToBounds puts it back. Move and Draw allocate nothing.
    void Move();
    // True when the sprite is not wholly inside `rect`.
    [[nodiscard]] bool IsOutside(const TRect& rect) const;
    // Puts the sprite back inside `rect` and stops each axis it had to correct; no event.
    void ClampToBounds(const TRect& rect);
    void DoLeave();

    [[nodiscard]] std::int32_t X() const { return FX; }
    void SetX(std::int32_t x) { FX = x; }
    [[nodiscard]] std::int32_t Y() const { return FY; }
    void SetY(std::int32_t y) { FY = y; }
    [[nodiscard]] std::int32_t Width() const { return FWidth; }
    [[nodiscard]] std::int32_t Height() const { return FHeight; }
    [[nodiscard]] bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    [[nodiscard]] const TRect& ClipRect() const { return FClipRect; }
    void SetClipRect(const TRect& rect) { FClipRect = rect; }
    [[nodiscard]] const TRect& BoundsRect() const { return FBoundsRect; }
    void SetBoundsRect(const TRect& rect) { FBoundsRect = rect; }
    // A speed whose magnitude exceeds its maximum is refused and the speed stays as it was.
    [[nodiscard]] std::int32_t SpeedX() const { return FSpeedX; }
    void SetSpeedX(std::int32_t speed) { SetSpeed(3, speed); }
    [[nodiscard]] std::int32_t SpeedY() const { return FSpeedY; }
    void SetSpeedY(std::int32_t speed) { SetSpeed(4, speed); }
    // A maximum is a magnitude: its sign is dropped. The current speed is not compared.
    [[nodiscard]] std::int32_t MaxSpeedX() const { return FMaxSpeedX; }
    void SetMaxSpeedX(std::int32_t speed) { SetMaxSpeed(1, speed); }
    [[nodiscard]] std::int32_t MaxSpeedY() const { return FMaxSpeedY; }
    void SetMaxSpeedY(std::int32_t speed) { SetMaxSpeed(2, speed); }
    // A pixel value of the surface's format to skip when drawing, or NoColorKey. Needs a
    // picture: without one only the keyed flag changes, and a picture loaded later with the
    // flag set but no key of its own draws nothing until the key is set again.
    void SetColorKey(std::uint32_t key);
    [[nodiscard]] TKsSpriteEvent OnMove() const { return FOnMove; }
    void SetOnMove(TKsSpriteEvent handler) { FOnMove = handler; }
    [[nodiscard]] TKsSpriteEvent OnLeave() const { return FOnLeave; }
    void SetOnLeave(TKsSpriteEvent handler) { FOnLeave = handler; }
    [[nodiscard]] TKsSpriteManager* Manager() const { return FManager; }

private:
    friend class TKsSpriteManager;

    // Index 3: SpeedX, 4: SpeedY; 1: MaxSpeedX, 2: MaxSpeedY; any other index: nothing.
    void SetSpeed(int index, std::int32_t value);
    void SetMaxSpeed(int index, std::int32_t value);

    std::int32_t FWidth = 0;  // picture size, set by LoadFromFile
    std::int32_t FHeight = 0;
    std::int32_t FX = 0;  // left and top edge on the destination
    std::int32_t FY = 0;
    IDirectDraw* FDirectDraw;          // held, not owned: no reference taken
    Ref<IDirectDrawSurface> FSurface;  // the picture, or null; shared by SharePicture
    bool FColorKeyed = false;          // Draw asks for the source colour key
    TKsSpriteEvent FOnMove;
    TKsSpriteEvent FOnLeave;
    bool FVisible = true;
    TRect FClipRect;                       // Draw confines the picture to it
    TRect FBoundsRect;                     // tested after every step
    bool FInside = true;                   // wholly inside after the last step; arms OnLeave
    TKsSpriteManager* FManager = nullptr;  // set by the manager's Add; not owned
    std::int32_t FSpeedX = 0;              // pixels a step
    std::int32_t FSpeedY = 0;
    std::int32_t FMaxSpeedX = 0;  // largest magnitude SpeedX accepts
    std::int32_t FMaxSpeedY = 0;
};

// An ordered set of sprites that it owns: deleting the manager deletes every sprite still in
// its list, first to last. A sprite taken out by Remove still names this manager, so it can
// join no other and must be deleted while this manager lives.
class TKsSpriteManager : public TObject {
public:
    TKsSpriteManager() = default;
    ~TKsSpriteManager() override;
    TKsSpriteManager(const TKsSpriteManager&) = delete;
    TKsSpriteManager& operator=(const TKsSpriteManager&) = delete;

    // The sprite's index in the list, or -1 (nothing changes) when it already names a manager.
    std::int32_t Add(TKsSprite* sprite);
    // Takes the sprite's first occurrence out of the list; its Manager stays as it was.
    void Remove(TKsSprite* sprite);
    // Move, then Draw, every sprite in the order added; sprites added during the pass are not
    // reached by it. Neither allocates. Event handlers must not take sprites out of the list
    // during MoveAll (nor may a sprite delete itself in its OnMove): if they do, the pass
    // stops at the end of the shortened list and may skip a sprite, but reads nothing past it.
    void MoveAll();
    void DrawAll(IDirectDrawSurface* destination);

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
    [[nodiscard]] TKsSprite* Items(std::int32_t index) const { return FList[index]; }

private:
    std::vector<TKsSprite*> FList;  // owned, in the order added
};

}  // namespace zenk
