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
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "host/EndGrace.h"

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

// Until the shutdown has stopped listening, at most two grace periods: the watcher ends the
// process itself within one, with the request's own status, before the system would.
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
        : grace_(std::move(listener), grace) {
        thread_ = std::thread([this] { Watch(); });
    }
    ~Watcher() { Stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void Heard() { grace_.Heard(); }

    void Stop() {
        if (!thread_.joinable()) return;
        grace_.Stop();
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
            if (grace_.Stopping()) break;
            if (woken == WAIT_OBJECT_0) {
                grace_.Answer(ExitStatus());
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
            reinterpret_cast<Watcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                ->grace_.Answer(ExitStatus());
            AwaitShutdown();
        }
        return 0;
    }

    EndGrace grace_;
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
