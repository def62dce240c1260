// SPDX-License-Identifier: Zlib
// A graphics driver that fails as it loads, for the game's trial renderer to meet: Mesa's
// loader opens it by its name (swrast_dri.so) from LIBGL_DRIVERS_PATH. With ZENK_DRIVER_HANGS
// it never returns, as a driver stuck on a dead device would; without, it crashes.
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

[[gnu::constructor]] void Load() {
#ifdef ZENK_DRIVER_HANGS
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#else
    std::abort();
#endif
}

}  // namespace
