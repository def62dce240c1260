// SPDX-License-Identifier: Zlib
#include "display/DirectDraw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "display/Blit.h"
#include "display/Palette.h"

namespace zenk {

// Creates 8-bit surfaces sized by a recorded display mode or by the caller, copies rectangles
// between them and shows finished pages through the host. The calls build on each other: the
// cooperative level must be set before the mode, and the mode before a primary surface. A typical
// frame draws into the back buffer with BltFast or through a device context, then Flip exchanges
// the two pixel stores and presents. Failures come back as result codes, and out-parameters are
// cleared early so that a refused call leaves null. A failed presentation marks the primary lost,
// which blocks Flip until Restore succeeds.
DDSURFACEDESC FlippingPrimaryDesc() {
    DDSURFACEDESC desc;
    desc.dwSize = kSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    return desc;
}

DDSURFACEDESC OffscreenDesc(std::uint32_t width, std::uint32_t height) {
    DDSURFACEDESC desc;
    desc.dwSize = kSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
}

// ---- IDirectDraw ----

HRESULT DirectDrawCreate(const GUID* guid, IDirectDraw** directDraw, IUnknown* outer) {
    // Tested on its own because the next line writes through the pointer; the remaining arguments
    // are checked only once the result is null.
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (guid != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = new IDirectDraw();
    return DD_OK;
}

// Reached only through Release. The flag is set by a successful SetDisplayMode, so an object that
// never took the display does not give it back.
IDirectDraw::~IDirectDraw() {
    if (fullScreen_) Host::Current().LeaveFullScreen();
}

std::uint32_t IDirectDraw::AddRef() { return ++references_; }

std::uint32_t IDirectDraw::Release() {
    // The new count is kept in a local because the object, and references_ with it, is gone after
    // delete this.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT IDirectDraw::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    // Exclusive and full screen must be asked for together or not at all: 0x11 passes, 0x10 or
    // 0x01 alone is refused.
    if (exclusive != fullScreen) return DDERR_INVALIDPARAMS;
    if (exclusive && window == 0) return DDERR_INVALIDPARAMS;
    window_ = window;
    cooperativeLevel_ = flags;
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                    std::uint32_t bitsPerPixel) {
    if ((cooperativeLevel_ & DDSCL_EXCLUSIVE) == 0) return DDERR_NOEXCLUSIVEMODE;
    // The upper limit also makes the narrowing to signed 32 bits below lossless.
    if (bitsPerPixel != 8 || width == 0 || height == 0 || width > kMaxSurfaceSide ||
        height > kMaxSurfaceSide)
        return DDERR_INVALIDMODE;
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    // The fields change only after the host agrees, so a refused mode leaves the earlier one
    // recorded.
    if (!Host::Current().EnterFullScreen(window_, w, h)) return DDERR_INVALIDMODE;
    fullScreen_ = true;
    modeWidth_ = w;
    modeHeight_ = h;
    return DD_OK;
}

HRESULT IDirectDraw::GetDisplayMode(DDSURFACEDESC* desc) const {
    // The description is input as well as output: the caller must fill in dwSize before the call.
    if (desc == nullptr || desc->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    if (modeWidth_ == 0) return DDERR_GENERIC;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<std::uint32_t>(modeWidth_);
    desc->dwHeight = static_cast<std::uint32_t>(modeHeight_);
    // One byte a pixel and no row padding, so the pitch equals the width.
    desc->lPitch = modeWidth_;
    desc->ddpfPixelFormat.dwRGBBitCount = 8;
    return DD_OK;
}

namespace {

void BlitRowsWithKey(const BlitRows& rows, bool keyRange, std::uint32_t low, std::uint32_t high) {
    if (keyRange) {
        // The casts lose nothing because BltFast sets keyRange only when low <= high <= 255.
        BlitKeyed(rows, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high));
    } else {
        BlitOpaque(rows);
    }
}

// Both sides and the area are limited: 32768 x 2048 is exactly 64 Mi pixels and passes, 32768 x
// 2049 does not. The product is taken in 64 bits.
bool SizeAllowed(std::uint32_t width, std::uint32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           std::int64_t{width} * height <= kMaxSurfacePixels;
}

}  // namespace

HRESULT IDirectDraw::CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                   IUnknown* outer) {
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (desc == nullptr || desc->dwSize != kSurfaceDescSize || outer != nullptr ||
        (desc->dwFlags & DDSD_CAPS) == 0)
        return DDERR_INVALIDPARAMS;
    const std::uint32_t caps = desc->ddsCaps.dwCaps;
    // Pixel buffers are allocated inside the constructors, so a failed allocation arrives here as
    // an exception and leaves as a result code.
    try {
        // A primary takes its size from the display mode; any width and height in the description
        // are ignored.
        if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
            if (modeWidth_ == 0) return DDERR_NOEXCLUSIVEMODE;
            const bool flipping =
                (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) == (DDSCAPS_FLIP | DDSCAPS_COMPLEX);
            const bool counted = (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
            // The flip capabilities and the back buffer count must agree: either both are given,
            // with a count of exactly 1, or neither.
            if (flipping != counted || (counted && desc->dwBackBufferCount != 1))
                return DDERR_INVALIDPARAMS;
            // Both pages are asked for at once, so a flipping 640 x 480 primary requests 614400
            // bytes.
            if (!Host::Current().AllowSurface(std::int64_t{modeWidth_} * modeHeight_ *
                                              (flipping ? 2 : 1)))
                return DDERR_OUTOFMEMORY;
            auto* primary = new IDirectDrawSurface(modeWidth_, modeHeight_,
                                                   caps | (flipping ? DDSCAPS_FRONTBUFFER : 0));
            if (flipping) {
                try {
                    primary->backBuffer_ =
                        new IDirectDrawSurface(modeWidth_, modeHeight_,
                                               DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
                } catch (...) {
                    // backBuffer_ is still null here, so this frees just the primary before the
                    // outer handler reports the failure.
                    primary->Release();
                    throw;
                }
            }
            *surface = primary;
            return DD_OK;
        }
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
            !SizeAllowed(desc->dwWidth, desc->dwHeight))
            return DDERR_INVALIDPARAMS;
        if (!Host::Current().AllowSurface(std::int64_t{desc->dwWidth} * desc->dwHeight))
            return DDERR_OUTOFMEMORY;
        *surface = new IDirectDrawSurface(static_cast<std::int32_t>(desc->dwWidth),
                                          static_cast<std::int32_t>(desc->dwHeight),
                                          caps | DDSCAPS_OFFSCREENPLAIN);
        return DD_OK;
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
}

// ---- IDirectDrawSurface ----

IDirectDrawSurface::IDirectDrawSurface(std::int32_t width, std::int32_t height, std::uint32_t caps)
    : width_(width),
      height_(height),
      pitch_(width),
      caps_(caps),
      bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

IDirectDrawSurface::~IDirectDrawSurface() {
    // Gives up the chain's own reference, the one the back buffer was created with.
    if (backBuffer_ != nullptr) backBuffer_->Release();
}

std::uint32_t IDirectDrawSurface::AddRef() { return ++references_; }

std::uint32_t IDirectDrawSurface::Release() {
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** attached) {
    if (attached == nullptr || caps == nullptr) return DDERR_INVALIDPARAMS;
    *attached = nullptr;
    // The request must be exactly DDSCAPS_BACKBUFFER; zero or any additional bit finds nothing.
    if (backBuffer_ == nullptr || (caps->dwCaps & ~DDSCAPS_BACKBUFFER) != 0 || caps->dwCaps == 0)
        return DDERR_NOTFOUND;
    *attached = backBuffer_;
    return DD_OK;
}

bool IDirectDrawSurface::FitsBlit(std::int32_t x, std::int32_t y, const TRect& source,
                                  const IDirectDrawSurface& from) const {
    // Left and Top are known to be non-negative and below Right and Bottom before the differences
    // are taken, so those subtractions cannot overflow.
    if (source.Left < 0 || source.Top < 0 || source.Left >= source.Right ||
        source.Top >= source.Bottom || source.Right > from.width_ || source.Bottom > from.height_)
        return false;
    // 64-bit sums: positions and sizes near the integer limits must not wrap into range.
    return x >= 0 && y >= 0 && std::int64_t{x} + (source.Right - source.Left) <= width_ &&
           std::int64_t{y} + (source.Bottom - source.Top) <= height_;
}

HRESULT IDirectDrawSurface::BltFast(std::int32_t x, std::int32_t y, IDirectDrawSurface* from,
                                    const TRect* source, std::uint32_t flags) {
    if (from == nullptr || (flags & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)) != 0)
        return DDERR_INVALIDPARAMS;
    const TRect whole{0, 0, from->width_, from->height_};
    const TRect& rect = source != nullptr ? *source : whole;
    // Must come before the row pointers are formed: the blit loops check no bounds and need a
    // width and height above 0.
    if (!FitsBlit(x, y, rect, *from)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !from->keyed_) return DDERR_NOCOLORKEY;

    const BlitRows rows{
        bits_.data() + static_cast<std::ptrdiff_t>(y) * pitch_ + x,
        pitch_,
        from->bits_.data() + static_cast<std::ptrdiff_t>(rect.Top) * from->pitch_ + rect.Left,
        from->pitch_,
        rect.Right - rect.Left,
        rect.Bottom - rect.Top};
    // A key range that no 8-bit value reaches keys nothing.
    const std::uint32_t low = from->key_.dwColorSpaceLowValue;
    // Clamping comes before the narrowing to bytes. A key of 300 to 400 becomes 300 to 255, which
    // is empty, so the blit copies everything; a bare cast would have skipped 44 to 144.
    const std::uint32_t high = std::min<std::uint32_t>(from->key_.dwColorSpaceHighValue, 255);
    const bool keyRange = keyed && low <= high;
    // The blit loops require buffers that do not overlap, so a same-surface blit goes through a
    // copy even when the two rectangles are apart.
    if (this == from) {
        // A blit within one surface reads the rectangle as it was before the blit.
        std::vector<std::uint8_t> copy;
        try {
            copy = from->Region(rect);
        } catch (const std::bad_alloc&) {
            return DDERR_OUTOFMEMORY;
        }
        BlitRows buffered = rows;
        buffered.source = copy.data();
        // Region packs its rows without gaps, so the copy's pitch is the rectangle's width, not
        // the surface's.
        buffered.sourcePitch = rows.width;
        BlitRowsWithKey(buffered, keyRange, low, high);
    } else {
        BlitRowsWithKey(rows, keyRange, low, high);
    }
    return DD_OK;
}

// Does no checking of its own; the rectangle must already have passed FitsBlit. For columns 2 to 6
// and rows 3 to 5 it returns 8 bytes, with row 4 starting at offset 4.
std::vector<std::uint8_t> IDirectDrawSurface::Region(const TRect& rect) const {
    const auto width = static_cast<std::size_t>(rect.Right - rect.Left);
    std::vector<std::uint8_t> copy(width * static_cast<std::size_t>(rect.Bottom - rect.Top));
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y)
        std::memcpy(copy.data() + (y - rect.Top) * width,
                    bits_.data() + static_cast<std::ptrdiff_t>(y) * pitch_ + rect.Left, width);
    return copy;
}

HRESULT IDirectDrawSurface::Flip(IDirectDrawSurface* target, std::uint32_t flags) {
    if (backBuffer_ == nullptr) return DDERR_NOTFLIPPABLE;
    if ((target != nullptr && target != backBuffer_) || (flags & ~DDFLIP_WAIT) != 0)
        return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    // Exchanges the vectors' storage without copying pixels. Both surface objects stay in place,
    // so a held back buffer pointer remains valid and now leads to the former front page; pointers
    // taken from Bits() follow the storage instead.
    std::swap(bits_, backBuffer_->bits_);
    const Page page{bits_.data(), width_, height_, pitch_, &DisplayPalette()};
    if (!Host::Current().Present(page)) {
        // Nothing was shown: the page goes back, so the chain is as it was before the flip.
        std::swap(bits_, backBuffer_->bits_);
        // Later flips stop at the check above, before any swap, until Restore clears this.
        lost_ = true;
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::Restore() {
    if (!lost_) return DD_OK;
    // The host is asked only for a lost primary, and the flag stays set if it refuses, so the
    // caller can try again.
    if ((caps_ & DDSCAPS_PRIMARYSURFACE) == 0 || !Host::Current().RestorePresentation())
        return DDERR_SURFACELOST;
    lost_ = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost() const { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT IDirectDrawSurface::SetColorKey(std::uint32_t flags, const DDCOLORKEY* key) {
    if (flags != DDCKEY_SRCBLT) return DDERR_UNSUPPORTED;
    // A null key turns keying off; the old range stays in key_ but BltFast will not use it for a
    // keyed blit.
    if (key == nullptr) {
        keyed_ = false;
        return DD_OK;
    }
    keyed_ = true;
    // The range is stored unchecked; BltFast deals with values above 255 and inverted ranges.
    key_ = *key;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetDC(HDC* dc) {
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    // One context at a time, since each surface has a single dc_ to lend.
    if (dcOut_) return DDERR_DCALREADYCREATED;
    // Filled anew on each call because a flip changes which storage bits_ holds.
    dc_ = TDeviceContext{bits_.data(),          width_,           height_, pitch_,
                         PixelLayout::Indexed8, &DisplayPalette()};
    dcOut_ = true;
    *dc = &dc_;
    return DD_OK;
}

HRESULT IDirectDrawSurface::ReleaseDC(HDC dc) {
    // Accepts only this surface's own context, and only while it is out, so a second release
    // fails.
    if (!dcOut_ || dc != &dc_) return DDERR_NODC;
    dcOut_ = false;
    return DD_OK;
}

}  // namespace zenk
