// SPDX-License-Identifier: Zlib
#pragma once
// The software display: DirectDraw-shaped objects over plain 8-bit pixel buffers. IDirectDraw
// takes the host's window into exclusive full screen, records the display mode and makes
// surfaces; an IDirectDrawSurface is a picture of one byte a pixel in the display's fixed
// palette (display/Palette.h), and a primary made with one back buffer is a flipping chain.
// Both are reference-counted: whoever creates one (DirectDrawCreate, CreateSurface) calls
// Release once, and it dies when its count reaches 0. Surfaces do not depend on their
// IDirectDraw after creation.

#include <cstdint>
#include <vector>

#include "display/DeviceContext.h"
#include "display/Rect.h"
#include "host/Host.h"

namespace zenk {

using HRESULT = std::int32_t;

[[nodiscard]] constexpr HRESULT MakeResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

// The display's own failures are numbered in one result space, facility 0x876 with the
// failure bit set; the others are the system's common results.
[[nodiscard]] constexpr HRESULT DisplayResult(std::uint32_t number) {
    return MakeResult(0x88760000u | number);
}

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_INVALIDMODE = DisplayResult(120);
inline constexpr HRESULT DDERR_INVALIDRECT = DisplayResult(150);
inline constexpr HRESULT DDERR_NOCOLORKEY = DisplayResult(215);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = DisplayResult(225);
inline constexpr HRESULT DDERR_NOTFOUND = DisplayResult(255);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = DisplayResult(330);
inline constexpr HRESULT DDERR_SURFACELOST = DisplayResult(450);
inline constexpr HRESULT DDERR_DCALREADYCREATED = DisplayResult(620);
inline constexpr HRESULT DDERR_NODC = DisplayResult(634);
inline constexpr HRESULT DDERR_UNSUPPORTED = MakeResult(0x80004001);  // not implemented
inline constexpr HRESULT DDERR_GENERIC = MakeResult(0x80004005);      // unspecified failure
inline constexpr HRESULT DDERR_OUTOFMEMORY = MakeResult(0x8007000E);
inline constexpr HRESULT DDERR_INVALIDPARAMS = MakeResult(0x80070057);

[[nodiscard]] constexpr bool Failed(HRESULT result) { return result < 0; }

// Cooperative levels.
inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x01;
inline constexpr std::uint32_t DDSCL_NORMAL = 0x08;
inline constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x10;

// Which fields of a DDSURFACEDESC are meaningful.
inline constexpr std::uint32_t DDSD_CAPS = 0x01;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x02;
inline constexpr std::uint32_t DDSD_WIDTH = 0x04;
inline constexpr std::uint32_t DDSD_PITCH = 0x08;
inline constexpr std::uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;

// Surface capabilities.
inline constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x004;
inline constexpr std::uint32_t DDSCAPS_COMPLEX = 0x008;
inline constexpr std::uint32_t DDSCAPS_FLIP = 0x010;
inline constexpr std::uint32_t DDSCAPS_FRONTBUFFER = 0x020;
inline constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x040;
inline constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;

inline constexpr std::uint32_t DDCKEY_SRCBLT = 0x08;

inline constexpr std::uint32_t DDBLTFAST_NOCOLORKEY = 0x00;
inline constexpr std::uint32_t DDBLTFAST_SRCCOLORKEY = 0x01;
inline constexpr std::uint32_t DDBLTFAST_DESTCOLORKEY = 0x02;
inline constexpr std::uint32_t DDBLTFAST_WAIT = 0x10;

inline constexpr std::uint32_t DDFLIP_WAIT = 0x01;

// The size that callers put into DDSURFACEDESC::dwSize.
inline constexpr std::uint32_t kSurfaceDescSize = 108;

// The largest surface side and area this display makes: 8192 x 8192 pixels (64 MiB at a byte
// a pixel) in all, long sides up to 32768. Room for the largest bitmap a sprite loads
// (platform/BmpDecoder.h) and for any display mode.
inline constexpr std::int32_t kMaxSurfaceSide = 32768;
inline constexpr std::int64_t kMaxSurfacePixels = std::int64_t{64} << 20;

struct DDSCAPS {
    std::uint32_t dwCaps = 0;
};

struct DDCOLORKEY {
    std::uint32_t dwColorSpaceLowValue = 0;
    std::uint32_t dwColorSpaceHighValue = 0;
};

struct DDPIXELFORMAT {
    std::uint32_t dwRGBBitCount = 0;
};

struct DDSURFACEDESC {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwWidth = 0;
    std::int32_t lPitch = 0;
    std::uint32_t dwBackBufferCount = 0;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// The two descriptions callers usually pass to CreateSurface: a primary with one back buffer,
// and an off-screen plain surface of the given size.
[[nodiscard]] DDSURFACEDESC FlippingPrimaryDesc();
[[nodiscard]] DDSURFACEDESC OffscreenDesc(std::uint32_t width, std::uint32_t height);

// What an outer (aggregating) object would be; this display accepts none.
struct IUnknown;
struct GUID;

class IDirectDrawSurface;

class IDirectDraw {
public:
    IDirectDraw(const IDirectDraw&) = delete;
    IDirectDraw& operator=(const IDirectDraw&) = delete;

    std::uint32_t AddRef();
    // Drops one reference; the last one ends exclusive mode and gives the display back.
    std::uint32_t Release();

    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    // Only 8 bits per pixel; needs the exclusive full-screen level.
    HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel);
    // Fills width, height, pitch and bit count of the mode set, or fails before one is set.
    HRESULT GetDisplayMode(DDSURFACEDESC* desc) const;
    // A primary (DDSCAPS_PRIMARYSURFACE, the display mode's size, optionally with
    // DDSCAPS_FLIP | DDSCAPS_COMPLEX and one back buffer) or an off-screen plain surface
    // (DDSD_WIDTH | DDSD_HEIGHT). New pixels are 0. DDERR_OUTOFMEMORY when the host refuses
    // the memory (Host::AllowSurface).
    HRESULT CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer);

private:
    friend HRESULT DirectDrawCreate(const GUID*, IDirectDraw**, IUnknown*);
    IDirectDraw() = default;
    ~IDirectDraw();

    std::uint32_t references_ = 1;
    WindowHandle window_ = 0;
    std::uint32_t cooperativeLevel_ = 0;
    std::int32_t modeWidth_ = 0;  // 0 until a mode is set
    std::int32_t modeHeight_ = 0;
    bool fullScreen_ = false;  // the host holds the display for us
};

// The active display (guid null). Fails with DDERR_INVALIDPARAMS for any other guid, an outer
// object or a null result pointer.
HRESULT DirectDrawCreate(const GUID* guid, IDirectDraw** directDraw, IUnknown* outer);

class IDirectDrawSurface {
public:
    IDirectDrawSurface(const IDirectDrawSurface&) = delete;
    IDirectDrawSurface& operator=(const IDirectDrawSurface&) = delete;

    std::uint32_t AddRef();
    std::uint32_t Release();

    // The back buffer of a flipping primary (caps DDSCAPS_BACKBUFFER), not AddRef'd: it belongs
    // to the primary's chain, is not released on its own and dies with the primary.
    HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** attached);
    // Copies `source` (or all of `from` when source is null) to (x, y), never clipping: a source
    // rectangle that is empty, inverted or not inside the source, or a position at which it does
    // not fit, draws nothing and gives DDERR_INVALIDRECT, so no pixel outside either surface is
    // touched. With DDBLTFAST_SRCCOLORKEY, pixels within the source's key range are skipped (a
    // source without a key draws nothing and gives DDERR_NOCOLORKEY); other flags but
    // DDBLTFAST_WAIT give DDERR_INVALIDPARAMS; a blit within one surface for which no copy can
    // be made DDERR_OUTOFMEMORY.
    HRESULT BltFast(std::int32_t x, std::int32_t y, IDirectDrawSurface* from, const TRect* source,
                    std::uint32_t flags);
    // On a flipping primary: swaps front and back buffer and presents the new front page.
    // DDERR_SURFACELOST while the host cannot present, until Restore succeeds.
    HRESULT Flip(IDirectDrawSurface* target, std::uint32_t flags);
    HRESULT Restore();
    [[nodiscard]] HRESULT IsLost() const;
    HRESULT SetColorKey(std::uint32_t flags, const DDCOLORKEY* key);
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);

    // Direct pixel access for the host and for tests.
    [[nodiscard]] std::int32_t Width() const { return width_; }
    [[nodiscard]] std::int32_t Height() const { return height_; }
    [[nodiscard]] std::int32_t Pitch() const { return pitch_; }
    [[nodiscard]] std::uint8_t* Bits() { return bits_.data(); }
    [[nodiscard]] const std::uint8_t* Bits() const { return bits_.data(); }
    [[nodiscard]] std::uint32_t Caps() const { return caps_; }

private:
    friend class IDirectDraw;
    IDirectDrawSurface(std::int32_t width, std::int32_t height, std::uint32_t caps);
    ~IDirectDrawSurface();

    [[nodiscard]] bool FitsBlit(std::int32_t x, std::int32_t y, const TRect& source,
                                const IDirectDrawSurface& from) const;
    // The rectangle's pixels, row after row.
    [[nodiscard]] std::vector<std::uint8_t> Region(const TRect& rect) const;

    std::uint32_t references_ = 1;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t pitch_;
    std::uint32_t caps_;
    std::vector<std::uint8_t> bits_;
    bool keyed_ = false;
    DDCOLORKEY key_;
    bool lost_ = false;
    bool dcOut_ = false;
    TDeviceContext dc_;
    IDirectDrawSurface* backBuffer_ = nullptr;  // a flipping primary's, owned by it
};

}  // namespace zenk
