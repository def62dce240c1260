#pragma once
// The page as a screen takes it: every 8-bit index of the page through its palette into an
// opaque 32-bit ARGB8888 pixel (0xFFRRGGBB). The one loop that hosts show pages with, and that
// the benchmarks measure.

#include <cstdint>

#include "platform/host/Host.h"

namespace zenk {

// Converts the rows and columns that both the page and the target have; the target is
// `width` x `height` pixels, `pitch` bytes a row.
void ConvertPage(const Page& page, void* pixels, std::int32_t pitch, std::int32_t width,
                 std::int32_t height);

}  // namespace zenk
