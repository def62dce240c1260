// SPDX-License-Identifier: Zlib
#pragma once
// The display server as the operating system reaches it: whether the one that the environment
// names answers, asked before the windowing library connects (which may wait for ever on a
// dead one), and a wait on the connection's socket that does not read from it.

#include <chrono>
#include <string>

namespace zenk {

// Why the display that the environment names for `videoDriver` (SDL_VIDEODRIVER's value,
// empty where the library may choose) cannot be reached, or cannot be played on (a Wayland
// compositor without an input seat); empty where it answers, where the driver needs no such
// display, or where the answer is left to the library.
[[nodiscard]] std::string UnreachableDisplay(const std::string& videoDriver);

// Keeps the Wayland client library from printing its failures on stderr (no XDG_RUNTIME_DIR,
// no compositor) when the windowing library tries it on the way to another display; called
// before that library starts. Only messages are dropped.
void QuietDisplayLibrary();

// Waits up to `timeout` for the server's connection `socket` to have something to read; zero
// only asks. Only X has such a socket; where there is none (Windows) nothing has one to ask of.
// False where the wait stayed quiet; true where something came, or where the wait itself failed, so
// that the caller looks either way.
[[nodiscard]] bool SocketSpeaks(int socket, std::chrono::nanoseconds timeout);

}  // namespace zenk
