// SPDX-License-Identifier: Zlib
#pragma once
// The desktop game's command line: what the player asks of it (play, or the help or version
// text) and how it is to be shown. Parsing is pure: the program prints and exits.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/DesktopSettings.h"

namespace zenk {

struct Options {
    enum class Ask { Play, Help, Version };
    Ask ask = Ask::Play;      // the first --help or --version wins over everything after it
    DesktopSettings desktop;  // for Ask::Play
};

// A bad command line; the message is one line without the program's name.
class OptionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The exit status of a bad command line, as command-line tools have it.
inline constexpr int kOptionErrorStatus = 2;

// The arguments after the program's name. Values follow their option as the next argument or
// after '=' (--scale 2, --scale=2); of --window and --fullscreen the last one given counts.
[[nodiscard]] Options ParseOptions(std::span<const char* const> arguments);

// The texts of --help and --version, naming the program as it was called.
[[nodiscard]] std::string HelpText(std::string_view program);
[[nodiscard]] std::string VersionText(std::string_view program);

}  // namespace zenk
