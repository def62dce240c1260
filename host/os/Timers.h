// SPDX-License-Identifier: Zlib
#pragma once
// How closely the system keeps the program's timed waits to their time.

namespace zenk {

// From now on the calling thread's timed waits (and those of threads it starts later) end
// within about a microsecond of their time, rather than as late as the system's default allows
// (50 us on Linux), which every frame would start late by. Where the system cannot, as before.
void PreciseWaits();

}  // namespace zenk
