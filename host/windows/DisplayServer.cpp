// SPDX-License-Identifier: Zlib
// Windows draws its windows itself: there is no display server to reach, nor a connection of
// one to wait on.
#include "host/os/DisplayServer.h"

namespace zenk {

std::string UnreachableDisplay(const std::string&) { return ""; }

// No caller has such a socket here; saying "something came" makes one look at its queue.
bool SocketSpeaks(int, std::chrono::nanoseconds) { return true; }

// No display library of Windows prints on stderr.
void QuietDisplayLibrary() {}

}  // namespace zenk
