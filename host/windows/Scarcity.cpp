// SPDX-License-Identifier: Zlib
// Windows' windowing needs no library loaded or socket opened at start-up, so no failure of it
// is one of scarce files or memory that it would not name itself.
#include "host/os/Scarcity.h"

namespace zenk {

std::string ScarceResources() { return ""; }

}  // namespace zenk
