// SPDX-License-Identifier: Zlib
#pragma once
// The display the fuzz targets draw with: one headless host and display object for the whole
// run, made at first use and released at exit, after everything made with it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "host/headless/HeadlessHost.h"

namespace zenk::fuzz {

inline IDirectDraw& Display() {
    static HeadlessHost host;
    static const Ref<IDirectDraw> display = [] {
        Ref<IDirectDraw> made;
        DirectDrawCreate(nullptr, made.Put(), nullptr);
        return made;
    }();
    return *display;
}

// An off-screen surface of the display, every pixel 0. The sizes the targets ask for are
// always made, so a refusal is a finding.
inline Ref<IDirectDrawSurface> MakeSurface(std::int32_t width, std::int32_t height) {
    const DDSURFACEDESC desc =
        OffscreenDesc(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    Ref<IDirectDrawSurface> surface;
    if (Display().CreateSurface(&desc, surface.Put(), nullptr) != DD_OK) __builtin_trap();
    return surface;
}

// Every byte of the surface's rows, pitch included.
inline std::vector<std::uint8_t> Pixels(const IDirectDrawSurface& surface) {
    return {surface.Bits(), surface.Bits() + static_cast<std::size_t>(surface.Pitch()) *
                                                 static_cast<std::size_t>(surface.Height())};
}

}  // namespace zenk::fuzz
