// SPDX-License-Identifier: Zlib
// Windows draws its windows itself: there is no display server to reach, nor a connection of
// one to wait on.
#include "host/os/DisplayServer.h"

namespace zenk {

ReachedDisplay ReachDisplay(const std::string&) { return {}; }

// None is ever opened here.
void DisplayConnection::Close() {}

// No caller has such a socket here; saying "something came" makes one look at its queue.
bool SocketSpeaks(int, std::chrono::nanoseconds) { return true; }

// No display library of Windows prints on stderr.
void QuietDisplayLibrary() {}

}  // namespace zenk
