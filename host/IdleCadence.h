// SPDX-License-Identifier: Zlib
#pragma once
// When the message loop's idle wait should end. The loop calls the idle handler, then waits; a
// handler that makes a frame once enough time has passed since its last one has nothing to do
// until its next frame can be due, and it tells nobody when that is. A host learns it from what
// it sees, the millisecond each idle call began at and whether the call presented a page, and
// asks here the millisecond at which the wait should end; a message still ends it at once.
//
// How the wait knows when to wake. A present is timed by the start of its idle call (the clock
// when the wait before it ended), never later than the handler's own reading. The gap between
// two presents, seen twice running, is the cadence G: from then on the wait ends at the last
// present's time plus G, and steps each millisecond from there while the frame does not come
// (a present timed a millisecond early, a slower cadence, a menu, presents that stop). What
// stops fitting puts the wait back to each millisecond until a gap repeats: a present sooner
// than G, or later than G + 1 after such a miss. A longer gap without a miss is a late frame,
// from which the handler counts on, and leaves the cadence. Every kProbeEvery-th frame the wait
// ends a millisecond early, to find out a frame that came due sooner than G foresaw.
//
// The bound. Whatever the handler does, it is called at least every G ms after its last
// present, and each millisecond while no cadence is learnt. While it keeps the cadence it was
// learnt at (a frame at the first call at least G ms after its last), each wait ends at or
// before the millisecond its next frame comes due: a frame starts as late as the system ends
// the wait, no later. A frame starts later than that only when it came due sooner than G after
// the last present: the handler shortened its cadence with no message since, or two wake-ups
// running came late while G was learnt. It is then late by less than G, and the first probe
// that wakes on time ends it, at most kProbeEvery frames on.

#include <cstdint>

namespace zenk {

class IdleCadence {
public:
    // One frame in so many is waited for a millisecond early, at one wake-up more: how soon a
    // frame due sooner than the cadence foresaw is found out.
    static constexpr int kProbeEvery = 8;

    // The idle call under way presented a page.
    void Presented() { presented_ = true; }
    // The idle call is over at millisecond `now` and the loop waits: the millisecond at which
    // the wait should end, at most the cadence's gap on, `now + 1` while none is learnt.
    [[nodiscard]] std::uint32_t WaitUntil(std::uint32_t now);
    // The wait ended at `now`, and the next idle call begins.
    void Woke(std::uint32_t now) {
        began_ = now;
        beganKnown_ = true;
    }

private:
    void Saw(std::uint32_t began, bool presented);

    std::uint32_t began_ = 0;           // the idle call under way began then
    bool beganKnown_ = false;           // no wait has ended before the first call
    bool presented_ = false;            // by the idle call under way
    std::uint32_t last_ = 0;            // the last present's time
    bool lastKnown_ = false;            // a present's time is known
    std::uint32_t gap_ = 0;             // between the last two presents, or the cadence
    bool steady_ = false;               // gap_ is the cadence: waits end by it
    bool missed_ = false;               // the frame it foresaw did not come when due
    int untilProbe_ = kProbeEvery - 1;  // presents until a wait ends a millisecond early
};

}  // namespace zenk
