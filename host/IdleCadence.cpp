// SPDX-License-Identifier: Zlib
#include "host/IdleCadence.h"

namespace zenk {

std::uint32_t IdleCadence::WaitUntil(std::uint32_t now) {
    // The first idle call began before any wait ended: its time, and so its present's, is
    // unknown.
    if (beganKnown_) Saw(began_, presented_);
    presented_ = false;
    if (!steady_) return now + 1;
    const std::uint32_t due = last_ + gap_ - (untilProbe_ == 0 ? 1 : 0);
    // Unsigned: the clock wraps. A due time already here or past falls back to the next tick.
    const std::uint32_t left = due - now;
    return left == 0 || left > gap_ ? now + 1 : due;
}

void IdleCadence::Saw(std::uint32_t began, bool presented) {
    if (!presented) {
        // The frame the cadence foresaw has not come: the waits step each millisecond until it
        // does, since its due time has passed.
        if (steady_ && began - last_ >= gap_) missed_ = true;
        return;
    }
    if (lastKnown_) {
        const std::uint32_t gap = began - last_;
        // Longer without a miss, the wait that should have started the frame ended late. A
        // millisecond longer after a miss, the last present was timed a millisecond early (the
        // handler read the clock as it ticked), or the cadence grew by one: either way the
        // next frame is found by a millisecond's step.
        const bool late = steady_ && gap > gap_ && (!missed_ || gap == gap_ + 1);
        if (gap == gap_ || late) {
            steady_ = true;
        } else {
            gap_ = gap;
            steady_ = false;
        }
    }
    missed_ = false;
    last_ = began;
    lastKnown_ = true;
    untilProbe_ = untilProbe_ == 0 ? kProbeEvery - 1 : untilProbe_ - 1;
}

}  // namespace zenk
