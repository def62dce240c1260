// SPDX-License-Identifier: Zlib
// Windows asks a program to end in two ways: a console's Ctrl+C, Ctrl+Break, closing and log-off
// events (SetConsoleCtrlHandler, on a thread the system starts), and the end of the session
// (WM_QUERYENDSESSION, then WM_ENDSESSION, sent to every top-level window; SDL's window lets
// them pass unseen, so a hidden window of the watcher's own takes them). Ctrl+C and Ctrl+Break
// count as SIGINT, the others as SIGTERM, so that the exit status says what it says on POSIX.
// A console's process ends once its handler returns, and a session's once WM_ENDSESSION is
// answered, so both wait for the clean shutdown, bounded by the grace period. No child process
// is ever started here, so there is nothing to guard.
#include "host/os/EndSignals.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace zenk {

namespace {

std::atomic<int> gReceived{0};
std::atomic<bool> gListening{false};
// Set while listening: the watcher's wake-up, and how long a request may wait for the loop.
std::atomic<HANDLE> gWake{nullptr};
std::atomic<long long> gGraceMilliseconds{0};
// Set once the clean shutdown stops listening, for the handlers that wait for it.
HANDLE gStopped = nullptr;

// Records the first request's number; before Listen and after StopListening the process ends.
void Record(int signo) {
    int none = 0;
    gReceived.compare_exchange_strong(none, signo);
    if (!gListening.load()) std::_Exit(128 + signo);
}

// Until the shutdown has stopped listening, at most two grace periods: one for the loop to hear
// the request, one for the giving back.
void AwaitShutdown() {
    WaitForSingleObject(gStopped, static_cast<DWORD>(2 * gGraceMilliseconds.load()));
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    Record(interrupt ? SIGINT : SIGTERM);
    if (const HANDLE wake = gWake.load()) SetEvent(wake);
    // A console being closed, or its user logging off, ends the process once this returns.
    if (!interrupt) AwaitShutdown();
    return TRUE;
}

constexpr wchar_t kSessionClass[] = L"ZenkEndSignals";

}  // namespace

class EndSignals::Watcher {
public:
    Watcher(Listener listener, std::chrono::milliseconds grace)
        : listener_(std::move(listener)), grace_(grace) {
        thread_ = std::thread([this] { Watch(); });
    }
    ~Watcher() { Stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void Heard() {
        {
            const std::lock_guard lock(mutex_);
            heard_ = true;
        }
        changed_.notify_all();
    }

    void Stop() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        SetEvent(gWake.load());
        thread_.join();
    }

private:
    // The window's messages are taken on this thread, which made it, between wake-ups.
    void Watch() {
        const HWND window = MakeSessionWindow();
        for (;;) {
            const HANDLE wake = gWake.load();
            const DWORD woken = MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
            if (Stopping()) break;
            if (woken == WAIT_OBJECT_0) {
                Answer();
                continue;
            }
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0)
                DispatchMessageW(&message);
        }
        if (window != nullptr) DestroyWindow(window);
    }

    // The hidden window that hears the end of the session; top-level, as only those are told.
    HWND MakeSessionWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = OnSessionMessage;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kSessionClass;
        RegisterClassW(&windowClass);
        const HWND window = CreateWindowExW(0, kSessionClass, L"", WS_OVERLAPPED, 0, 0, 0, 0,
                                            nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window != nullptr)
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return window;
    }

    // The session ends once WM_ENDSESSION is answered, so the answer waits for the shutdown; it
    // comes on this thread, which hears it at once.
    static LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_QUERYENDSESSION) return TRUE;
        if (message != WM_ENDSESSION) return DefWindowProcW(window, message, w, l);
        if (w != FALSE) {
            Record(SIGTERM);
            reinterpret_cast<Watcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))->Answer();
            AwaitShutdown();
        }
        return 0;
    }

    // What the loop heard before this request (a window's close, an earlier request) is no
    // answer to it.
    void Answer() {
        {
            const std::lock_guard lock(mutex_);
            heard_ = false;
        }
        if (listener_.hear) listener_.hear();
        if (!WaitHeard()) Abandon();
    }

    bool Stopping() {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    bool WaitHeard() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, grace_, [this] { return heard_ || stopping_; });
    }

    // The giving back may itself hang in the library that holds the program up, so it gets its
    // own thread and the exit follows after one more grace period at the latest.
    [[noreturn]] void Abandon() {
        const int status = ExitStatus();
        if (listener_.abandon) {
            std::packaged_task<void()> giveBack(listener_.abandon);
            const std::future<void> done = giveBack.get_future();
            std::thread(std::move(giveBack)).detach();
            done.wait_for(grace_);
        }
        std::_Exit(status);
    }

    const Listener listener_;
    const std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool heard_ = false;     // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};

EndSignals::EndSignals() {
    gReceived = 0;
    const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    gStopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake == nullptr || gStopped == nullptr)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    gWake = wake;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

EndSignals::~EndSignals() {
    StopListening();
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    CloseHandle(gWake.exchange(nullptr));
    CloseHandle(std::exchange(gStopped, nullptr));
}

// The handlers that wait for the shutdown (the session's on the watcher's thread) are let go
// before the watcher is joined.
void EndSignals::StopListening() {
    gListening = false;
    SetEvent(gStopped);
    watcher_.reset();
}

void EndSignals::Listen(Listener listener, std::chrono::milliseconds grace) {
    gGraceMilliseconds = grace.count();
    ResetEvent(gStopped);
    watcher_ = std::make_unique<Watcher>(std::move(listener), grace);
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

EndSignals::ChildGuard::ChildGuard() = default;

EndSignals::ChildGuard::~ChildGuard() = default;

}  // namespace zenk
