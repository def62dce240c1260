// SPDX-License-Identifier: Zlib
#include "host/os/Timers.h"

#include <windows.h>

namespace zenk {

namespace {

// The finest period the system's timer offers: its default tick (15.6 ms) would end each
// millisecond's wait up to a frame late.
constexpr UINT kTimerPeriodMilliseconds = 1;

}  // namespace

// The period holds for the whole process (not only the calling thread) until it ends, when the
// system takes it back.
void PreciseWaits() { timeBeginPeriod(kTimerPeriodMilliseconds); }

}  // namespace zenk
