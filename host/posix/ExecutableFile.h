// SPDX-License-Identifier: Zlib
#pragma once
// How FindExecutablePath (host/os/Program.h) finds the executable on Linux: the kernel's link
// /proc/self/exe, read whole; where /proc is not mounted, the path the program was started by
// (the kernel's record of it at exec), made absolute against the working directory at start-up
// and its links resolved, so that a link in a bin folder leads to the real folder. A path that
// cannot be resolved (started through /dev/fd, or longer than PATH_MAX) leaves the program
// without a folder, and it must stop rather than guess.

#include <optional>
#include <string>

#include "host/os/Program.h"

namespace zenk {

// The target of the symbolic link at `link`, however long; nullopt with `error` set (an errno
// value) when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadLink(const std::string& link, int& error);

// `started` (the path the program was started by) resolved to a full path without links,
// relative ones against `workingDirectory`; nullopt with `error` set when it names nothing.
[[nodiscard]] std::optional<std::string> ResolveStartedPath(const std::string& started,
                                                            const std::string& workingDirectory,
                                                            int& error);

}  // namespace zenk
