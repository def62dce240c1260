#pragma once
// Where the running executable lies, found without the working directory: the game's pictures
// lie beside it, and a folder guessed wrongly would load someone else's.
//
// First the kernel's link /proc/self/exe, read whole whatever its length. Where /proc is not
// mounted (a container, a chroot) the path the program was started by, as the kernel recorded
// it at exec time, stands in: made absolute against the working directory at start-up (which
// is the one the kernel resolved it against, as long as nothing has changed it yet; so this is
// asked once, before the game runs) and its links resolved, so that a link in a bin folder
// leads to the real folder. A path that cannot be resolved (started from a descriptor, through
// /dev/fd; or too long for the system to open anything by it, PATH_MAX) leaves the program
// without a folder, and it must stop rather than guess.

#include <optional>
#include <string>

namespace zenk {

// The target of the symbolic link at `link`, however long; nullopt with `error` set (an errno
// value) when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadLink(const std::string& link, int& error);

// `started` (the path the program was started by) resolved to a full path without links,
// relative ones against `workingDirectory`; nullopt with `error` set when it names nothing.
[[nodiscard]] std::optional<std::string> ResolveStartedPath(const std::string& started,
                                                            const std::string& workingDirectory,
                                                            int& error);

// The executable's full path, or nullopt with `why` saying what each way found.
[[nodiscard]] std::optional<std::string> FindExecutablePath(std::string& why);

}  // namespace zenk
