// SPDX-License-Identifier: Zlib
#pragma once
// How a desktop host shows the game, as the player chose it on the command line (game/Options.h);
// the defaults are the game's own way: the whole screen, the page as large as fits, nothing
// said on stderr but errors.

#include <cstdint>

namespace zenk {

struct DesktopSettings {
    bool window = false;     // the page in an ordinary window; the game still sees full screen
    std::int32_t scale = 0;  // the page's whole scale; 0: as large as fits
    bool verbose = false;    // say how pages reach the screen; let the libraries' messages out
};

}  // namespace zenk
