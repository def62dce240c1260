// SPDX-License-Identifier: Zlib
#pragma once
// What the process is short of, to explain a library's failure that does not say why: SDL says
// only "x11 not available" where it could not load a library or open its socket for want of
// files or memory, as under a tight ulimit.

#include <string>

namespace zenk {

// "too few files (7 may be open at once, 6 are)", "too little memory (the address space is
// limited to 30 MB, 28 MB of it in use)", or both; empty where the process has room for a
// windowing library to start.
[[nodiscard]] std::string ScarceResources();

}  // namespace zenk
