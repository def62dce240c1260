#pragma once
// SIGTERM, SIGINT and SIGHUP end the program at any moment (POSIX; the SDL host's helper).
//
// The handler does only what is async-signal-safe: it records the first signal's number and
// then either ends the process at once or wakes a watcher thread, which does the rest outside
// the signal's context.
// - Before Listen (start-up, up to and inside SDL_Init, which can block for ever on a dead X
//   connection) nothing has been taken from the desktop yet, and after StopListening the clean
//   shutdown is under way: the handler _exits at once with 128 + the signal's number.
// - While listening, the watcher calls the listener's `hear` (the host turns it into a close
//   request, so the message loop does the clean shutdown) and waits for Heard. Where the loop
//   does not take the request within the grace period the program is stuck inside a library
//   call (a picture's decoding, a blocked read): the watcher then calls `abandon` (give the
//   display back), waiting for it at most as long again, and _exits with 128 + the number.
// - A process forked from this one (the desktop's message box runs in one) inherits the
//   handler; there a signal ends that child alone. While a ChildGuard lives, such a child also
//   dies with this process (parent-death signal), is never started once a signal has arrived,
//   and is killed when one arrives (the main thread's children, as /proc lists them), so that
//   the box never outlives the game or holds it up.
// One EndSignals at a time; it takes the three signals over for its life.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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

    // From now on a signal goes to the listener, not straight to _exit.
    void Listen(Listener listener, std::chrono::milliseconds grace);
    // Back to _exit at once; the listener is never called again once this returns.
    void StopListening();
    // The loop has taken a close request: the clean shutdown is on its way.
    void Heard();
    // The first end signal's number; 0 while none has arrived.
    [[nodiscard]] static int Received();
    // What the process ends with after a clean shutdown: 0, or 128 + Received().
    [[nodiscard]] static int ExitStatus();

    // While one lives, children forked by this process end with it and with any end signal.
    class ChildGuard {
    public:
        ChildGuard();
        ~ChildGuard();
        ChildGuard(const ChildGuard&) = delete;
        ChildGuard& operator=(const ChildGuard&) = delete;
    };

private:
    void Watch();
    [[nodiscard]] bool Stopping();
    [[nodiscard]] bool WaitHeard(std::chrono::milliseconds grace);
    [[noreturn]] void Abandon();

    Listener listener_;
    std::chrono::milliseconds grace_{};
    int readFd_ = -1;  // the watcher's end of the handler's pipe
    std::mutex mutex_;
    std::condition_variable changed_;
    bool heard_ = false;     // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::thread watcher_;
};

}  // namespace zenk
