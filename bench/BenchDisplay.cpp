// SPDX-License-Identifier: Zlib
#include "bench/BenchDisplay.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "game/DataFiles.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"

namespace zenk::bench {

// Sets up the 640 x 480 x 8 exclusive display that the benchmarks draw on and moves pixels between
// surfaces and plain byte vectors. A picture reaches a surface either from a bitmap file through a
// GDI copy or from a vector through Fill, and Pixels takes it out again. Both directions use the
// same row helpers, so a vector never holds pitch padding and surfaces of different pitch can be
// compared. A HeadlessHost must be current before a Display is made.
std::string DataFile(const std::string& name) { return std::string(ZENK_DATA_DIR) + "/" + name; }

std::vector<std::uint8_t> Noise(unsigned seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    std::mt19937 random(seed);
    // Keeps the low eight bits of each draw. The standard fixes mt19937's sequence, so a seed
    // gives the same page on every build.
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

Display::Display() {
    // The cast to a reference throws std::bad_cast when the current host is of another kind.
    HeadlessHost& host = dynamic_cast<HeadlessHost&>(Host::Current());
    const WindowHandle window = host.MakeWindow({});
    DirectDrawCreate(nullptr, directDraw_.Put(), nullptr);
    // Exclusive full-screen level comes first, since DirectDraw requires it for a flipping
    // primary.
    directDraw_->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    directDraw_->SetDisplayMode(kPageWidth, kPageHeight, 8);
    const DDSURFACEDESC desc = FlippingPrimaryDesc();
    const DDSCAPS backBuffer{DDSCAPS_BACKBUFFER};
    // The back buffer is asked for only once the primary exists, as || stops at the first failure.
    if (directDraw_->CreateSurface(&desc, primary_.Put(), nullptr) != DD_OK ||
        primary_->GetAttachedSurface(&backBuffer, &backBuffer_) != DD_OK)
        throw std::runtime_error("no display in the game's mode");
}

void Fill(IDirectDrawSurface& surface, const std::vector<std::uint8_t>& pixels) {
    // Pixels are one byte each, so the width is also the row's byte count; the vector must hold
    // width x height bytes.
    UnpackRows(pixels, surface.Bits(), surface.Pitch(), static_cast<std::size_t>(surface.Width()),
               surface.Height());
}

Ref<IDirectDrawSurface> Display::MakeSurface(std::int32_t width, std::int32_t height) const {
    const DDSURFACEDESC desc =
        OffscreenDesc(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    Ref<IDirectDrawSurface> surface;
    if (directDraw_->CreateSurface(&desc, surface.Put(), nullptr) != DD_OK)
        throw std::runtime_error("no surface");
    return surface;
}

Ref<IDirectDrawSurface> Display::LoadSurface(const std::string& file) const {
    TBitmap bitmap;
    bitmap.LoadFromFile(file);
    Ref<IDirectDrawSurface> surface = MakeSurface(bitmap.Width(), bitmap.Height());
    HDC dc = nullptr;
    surface->GetDC(&dc);
    BitBlt(dc, 0, 0, bitmap.Width(), bitmap.Height(), bitmap.Canvas()->Handle(), 0, 0, SRCCOPY);
    // The device context must go back before the surface is blitted or locked.
    surface->ReleaseDC(dc);
    return surface;
}

Ref<IDirectDrawSurface> Display::KeyedShip() const {
    Ref<IDirectDrawSurface> ship = LoadSurface(DataFile(kShipFile));
    // Low and high ends are both 0, so index 0 alone is transparent.
    const DDCOLORKEY key{0, 0};
    ship->SetColorKey(DDCKEY_SRCBLT, &key);
    return ship;
}

std::vector<std::uint8_t> PackedRows(const void* bits, std::ptrdiff_t pitch, std::size_t rowBytes,
                                     std::int32_t height) {
    // A negative height gives an empty result; cast unclamped to size_t it would ask for a huge
    // one.
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(std::max(height, 0)));
    // With 64-byte rows at pitch 80, row 2 is read at byte 160 and lands at byte 128.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(packed.data() + rowBytes * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(bits) + pitch * y, rowBytes);
    return packed;
}

// The packed rows spread out to rows `pitch` bytes apart: PackedRows undone.
void UnpackRows(const std::vector<std::uint8_t>& packed, void* bits, std::ptrdiff_t pitch,
                std::size_t rowBytes, std::int32_t height) {
    // Writes rowBytes of each row and leaves the bytes from there to the pitch as they were.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(bits) + pitch * y,
                    packed.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
}

std::vector<std::uint8_t> Pixels(const IDirectDrawSurface& surface) {
    return PackedRows(surface.Bits(), surface.Pitch(), static_cast<std::size_t>(surface.Width()),
                      surface.Height());
}

}  // namespace zenk::bench
