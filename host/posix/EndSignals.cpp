// SPDX-License-Identifier: Zlib
// The handler does only what is async-signal-safe: it records the first signal's number and
// then either _exits at once or wakes the watcher thread through a pipe, which does the rest
// outside the signal's context. A forked child inherits the handler; there a signal ends that
// child alone. Guarded children get a parent-death signal, and are killed (the main thread's
// children, as /proc lists them) when a signal arrives.
#include "host/os/EndSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/EndGrace.h"

namespace zenk {

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

// What the handler reads and writes: lock-free, so safe in a signal's context.
std::atomic<pid_t> gOwner{0};
std::atomic<int> gReceived{0};
std::atomic<bool> gListening{false};
std::atomic<bool> gGuardChildren{false};
std::atomic<int> gWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free);

std::array<struct sigaction, kEndSignals.size()> gPrevious{};

void OnEndSignal(int signo) {
    const int savedErrno = errno;
    if (getpid() != gOwner.load()) _exit(128 + signo);
    int none = 0;
    gReceived.compare_exchange_strong(none, signo);
    if (!gListening.load()) _exit(128 + signo);
    // A full pipe already holds a wake-up; the byte may be dropped. Read once: the pipe may be
    // closing.
    const char byte = kSignalByte;
    const int fd = gWakeFd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// In every child this process forks; only guarded children are touched.
void OnForkChild() {
    if (!gGuardChildren.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above, or a signal may already be ending it.
    if (getppid() != gOwner.load() || gReceived.load() != 0) _exit(1);
}

// The main thread's children, read from /proc: the guarded ones are the only children the
// program has while a guard lives. Without that file the children die with the process.
void KillGuardedChildren() {
    if (!gGuardChildren.load()) return;
    const std::string owner = std::to_string(gOwner.load());
    std::ifstream children("/proc/" + owner + "/task/" + owner + "/children");
    pid_t child = 0;
    while (children >> child) kill(child, SIGKILL);
}

}  // namespace

class EndSignals::Watcher {
public:
    Watcher(Listener listener, std::chrono::milliseconds grace, int readFd)
        : grace_(std::move(listener), grace), readFd_(readFd) {
        thread_ = std::thread([this] { Watch(); });
    }
    ~Watcher() { Stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void Heard() { grace_.Heard(); }

    void Stop() {
        if (!thread_.joinable()) return;
        grace_.Stop();
        const char byte = kStopByte;
        [[maybe_unused]] const ssize_t written = write(gWakeFd.load(), &byte, 1);
        thread_.join();
    }

private:
    void Watch() {
        for (;;) {
            char byte = 0;
            const ssize_t got = read(readFd_, &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            // The stop byte is lost where signals have filled the pipe, so the flag is read too.
            if (got <= 0 || byte == kStopByte || grace_.Stopping()) return;
            KillGuardedChildren();
            grace_.Answer(ExitStatus());
        }
    }

    EndGrace grace_;
    const int readFd_;  // the watcher's end of the handler's pipe; not owned
    std::thread thread_;
};

namespace {

// The watcher's end of the handler's pipe, open while the one EndSignals lives.
int gReadFd = -1;

}  // namespace

EndSignals::EndSignals() {
    gOwner = getpid();
    gReceived = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    // The handler must never block on a full pipe.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    gReadFd = fds[0];
    gWakeFd = fds[1];
    static const bool atForkSet = pthread_atfork(nullptr, nullptr, OnForkChild) == 0;
    (void)atForkSet;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    // Library calls interrupted by a signal carry on; nothing here needs them to return early.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signo : kEndSignals) sigaddset(&action.sa_mask, signo);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &action, &gPrevious[i]);
}

EndSignals::~EndSignals() {
    StopListening();
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &gPrevious[i], nullptr);
    close(gWakeFd.exchange(-1));
    close(std::exchange(gReadFd, -1));
}

void EndSignals::StopListening() {
    gListening = false;
    watcher_.reset();
}

void EndSignals::Listen(Listener listener, std::chrono::milliseconds grace) {
    watcher_ = std::make_unique<Watcher>(std::move(listener), grace, gReadFd);
    gListening = true;
}

void EndSignals::Heard() {
    if (watcher_ != nullptr) watcher_->Heard();
}

int EndSignals::Received() { return gReceived.load(); }

int EndSignals::ExitStatus() {
    const int signo = Received();
    return signo == 0 ? 0 : 128 + signo;
}

EndSignals::ChildGuard::ChildGuard() { gGuardChildren = true; }

EndSignals::ChildGuard::~ChildGuard() { gGuardChildren = false; }

}  // namespace zenk
