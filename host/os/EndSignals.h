// SPDX-License-Identifier: Zlib
#pragma once
// The operating system's requests that the program end (SIGTERM, SIGINT and SIGHUP on POSIX),
// taken over for the life of one EndSignals.
// - Before Listen and after StopListening a request ends the process at once.
// - While listening, the listener's `hear` runs on a thread of its own and the program waits
//   for Heard; where the loop has not heard it (stuck in a library call) `abandon` runs and the
//   process ends at once, all within the grace period from the signal.
// Either way the process ends with 128 + the signal's number (ExitStatus).

#include <chrono>
#include <functional>
#include <memory>

namespace zenk {

class EndSignals {
public:
    struct Listener {
        std::function<void()> hear;     // on the watcher thread; wakes the message loop
        std::function<void()> abandon;  // on the watcher thread, before the immediate exit
    };

    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // From now on a request goes to the listener, not straight to the exit.
    void Listen(Listener listener, std::chrono::milliseconds grace);
    // Back to the exit at once; the listener is never called again once this returns.
    void StopListening();
    // The loop has taken a close request: the clean shutdown is on its way. Only a Heard after
    // a signal's `hear` counts for that signal.
    void Heard();
    // The first end signal's number; 0 while none has arrived.
    [[nodiscard]] static int Received();
    // What the process ends with after a clean shutdown: 0, or 128 + Received().
    [[nodiscard]] static int ExitStatus();

    // While one lives, child processes this one starts (the desktop's message box may run in
    // one) end with it and with any end signal, and none starts once a signal has arrived.
    class ChildGuard {
    public:
        ChildGuard();
        ~ChildGuard();
        ChildGuard(const ChildGuard&) = delete;
        ChildGuard& operator=(const ChildGuard&) = delete;
    };

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace zenk
