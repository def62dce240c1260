// SPDX-License-Identifier: Zlib
#include "host/os/Timers.h"

#include <sys/prctl.h>

namespace zenk {

namespace {

// How late the kernel may end the thread's waits so as to fire them together with other timers:
// the idle wait's wake-up each millisecond rarely has another to share, and one microsecond
// still lets timers that fall due together fire together.
constexpr unsigned long kTimerSlackNanoseconds = 1000;

}  // namespace

void PreciseWaits() { prctl(PR_SET_TIMERSLACK, kTimerSlackNanoseconds); }

}  // namespace zenk
