// SPDX-License-Identifier: Zlib
// Salvek1: the game on the desktop.

#include <cstdio>
#include <exception>
#include <memory>

#include "game/Salvek1.h"
#include "host/os/Program.h"
#include "host/sdl/SdlHost.h"

int main() {
    zenk::OpenStandardStreams();
    std::unique_ptr<zenk::SdlHost> host;
    try {
        host = std::make_unique<zenk::SdlHost>();
    } catch (const std::exception& error) {
        // A StartFailure says why the game cannot run; anything else is the machine's refusal
        // (no pipe, no thread), as plainly.
        std::fprintf(stderr, "Salvek1: %s\n", error.what());
        return 1;
    }
    zenk::Salvek1();
    return host->ExitStatus();
}
