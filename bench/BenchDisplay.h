// SPDX-License-Identifier: Zlib
#pragma once
// What the benchmarks draw with, on the engine alone (no SDL, no POSIX, so that the Windows
// build has it too): a display in the game's mode on the headless host, the game's ship loaded
// as a sprite loads it, page-sized noise, and surfaces' pixels as packed rows to compare.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "host/headless/HeadlessHost.h"

namespace zenk::bench {

// --- the game's pictures ---
inline constexpr std::int32_t kPageWidth = 640;
inline constexpr std::int32_t kPageHeight = 480;
[[nodiscard]] std::string DataFile(const std::string& name);  // in the source tree's data/

// Page-sized bytes, every one set, as the game's background is; the same for every seed.
[[nodiscard]] std::vector<std::uint8_t> Noise(unsigned seed);

// A HeadlessHost's display in 640 x 480 x 8 with a flipping primary; lives on the host.
class Display {
public:
    Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    [[nodiscard]] IDirectDraw* DirectDraw() const { return directDraw_.Get(); }
    [[nodiscard]] IDirectDrawSurface* BackBuffer() const { return backBuffer_; }
    // An off-screen surface.
    [[nodiscard]] Ref<IDirectDrawSurface> MakeSurface(std::int32_t width,
                                                      std::int32_t height) const;
    // The bitmap file loaded and copied into a new surface through the GDI, as a sprite loads
    // its picture.
    [[nodiscard]] Ref<IDirectDrawSurface> LoadSurface(const std::string& file) const;
    // The game's ship so loaded, with the source colour key 0 that the game gives it.
    [[nodiscard]] Ref<IDirectDrawSurface> KeyedShip() const;

private:
    // In this order, so that the primary, with the back buffer, goes before the display.
    Ref<IDirectDraw> directDraw_;
    Ref<IDirectDrawSurface> primary_;
    IDirectDrawSurface* backBuffer_ = nullptr;  // borrowed: the primary's chain holds it
};

// Every pixel of the surface, from packed rows of its size.
void Fill(IDirectDrawSurface& surface, const std::vector<std::uint8_t>& pixels);

// `height` rows of `rowBytes` from rows `pitch` bytes apart, packed.
[[nodiscard]] std::vector<std::uint8_t> PackedRows(const void* bits, std::ptrdiff_t pitch,
                                                   std::size_t rowBytes, std::int32_t height);
// The packed rows spread out to rows `pitch` bytes apart: PackedRows undone.
void UnpackRows(const std::vector<std::uint8_t>& packed, void* bits, std::ptrdiff_t pitch,
                std::size_t rowBytes, std::int32_t height);
// The surface's pixels, packed rows.
[[nodiscard]] std::vector<std::uint8_t> Pixels(const IDirectDrawSurface& surface);

}  // namespace zenk::bench
