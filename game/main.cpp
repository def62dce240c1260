// SPDX-License-Identifier: Zlib
// Salvek1: the game on the desktop.

#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "game/Options.h"
#include "game/Salvek1.h"
#include "host/os/Program.h"
#include "host/sdl/SdlHost.h"

int main(int argc, char** argv) {
    zenk::OpenStandardStreams();
    zenk::Options options;
    try {
        options = zenk::ParseOptions(std::span<const char* const>(argv + 1, argc - 1));
    } catch (const zenk::OptionError& error) {
        std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", zenk::ProgramName(),
                     error.what(), zenk::ProgramName());
        return zenk::kOptionErrorStatus;
    }
    if (options.ask != zenk::Options::Ask::Play) {
        const std::string text = options.ask == zenk::Options::Ask::Help
                                     ? zenk::HelpText(zenk::ProgramName())
                                     : zenk::VersionText(zenk::ProgramName());
        // A full disk or a closed pipe is a failure the caller should see.
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::unique_ptr<zenk::SdlHost> host;
    try {
        host = std::make_unique<zenk::SdlHost>(options.desktop);
    } catch (const std::exception& error) {
        // A StartFailure says why the game cannot run; anything else is the machine's refusal
        // (no pipe, no thread), as plainly.
        std::fprintf(stderr, "%s: %s\n", zenk::ProgramName(), error.what());
        return 1;
    }
    zenk::Salvek1();
    return host->ExitStatus();
}
