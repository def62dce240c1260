// SPDX-License-Identifier: Zlib
#pragma once
// How a request to end is answered, whichever system it came from: the listener's `hear` wakes
// the message loop, and the request's watcher waits for the loop to take it (Heard). Where the
// loop has not within four fifths of the grace period (stuck in a library call), `abandon` gives
// the display back, bounded by the last fifth, and the process ends at once: the whole end stays
// within the grace period. The systems' watchers (host/posix/, host/windows/) differ only in how
// a request reaches them.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "host/os/EndSignals.h"

namespace zenk {

class EndGrace {
public:
    EndGrace(EndSignals::Listener listener, std::chrono::milliseconds grace);
    EndGrace(const EndGrace&) = delete;
    EndGrace& operator=(const EndGrace&) = delete;

    // One request: only a Heard after it counts for it (what the loop heard before, a window's
    // close or an earlier request's, is no answer). Returns once the loop has taken it or Stop
    // was called; else gives the display back and ends the process with `status`.
    void Answer(int status);
    // The loop has taken a close request.
    void Heard();
    // No more answers: a waiting Answer returns, and Stopping says so from now on.
    void Stop();
    [[nodiscard]] bool Stopping();

private:
    [[nodiscard]] bool WaitHeard();
    [[noreturn]] void Abandon(int status);
    [[nodiscard]] std::chrono::milliseconds GiveBackTime() const;

    const EndSignals::Listener listener_;
    const std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool heard_ = false;     // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
};

}  // namespace zenk
