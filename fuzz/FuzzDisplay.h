#pragma once
// The display the fuzz targets draw with: one headless host and display object for the whole
// run, made at first use and never released (the process ends with the fuzzer).

#include "display/DirectDraw.h"
#include "host/HeadlessHost.h"

namespace zenk::fuzz {

inline IDirectDraw& Display() {
    static HeadlessHost host;
    static IDirectDraw* display = [] {
        IDirectDraw* made = nullptr;
        DirectDrawCreate(nullptr, &made, nullptr);
        return made;
    }();
    return *display;
}

}  // namespace zenk::fuzz
