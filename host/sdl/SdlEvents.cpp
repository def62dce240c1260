// SPDX-License-Identifier: Zlib
// SDL's events: the keys, the window's changes and close requests, the idle wait, and when a
// pump of SDL's events is due at all.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "host/os/DisplayServer.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"
#include "host/sdl/SdlX11.h"

namespace zenk {

namespace {

std::int32_t VirtualKeyOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        default:
            return -1;
    }
}

}  // namespace

std::optional<HostMessage> SdlHost::State::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return HostMessage::CloseRequest;
        case SDL_KEYDOWN:
            if (sdlhost::IsCloseKey(event.key)) return HostMessage::CloseRequest;
            if (event.key.repeat == 0) keys.Press(VirtualKeyOf(event.key.keysym.scancode));
            break;
        case SDL_SYSWMEVENT:
            if (const auto screen = sdlhost::ScreenResized(event)) ScreenChanged(*screen);
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (presenter != nullptr) presenter->DeviceReset();
            break;
        case SDL_KEYUP:
            keys.Release(VirtualKeyOf(event.key.keysym.scancode));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return HostMessage::CloseRequest;
                // A key released while another window has the focus never reports its release.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    keys.ReleaseAll();
                    pads.Forget();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (presenter != nullptr) presenter->Resized();
                    break;
                // What covered the window (the desktop's error box) leaves its picture behind
                // where no frame follows to replace it.
                case SDL_WINDOWEVENT_EXPOSED:
                    if (presenter != nullptr) presenter->Reshow();
                    break;
                default:
                    break;
            }
            break;
        default:
            pads.Handle(event, keys);
            break;
    }
    return std::nullopt;
}

namespace sdlhost {

namespace {

// The longest a pump waits while the socket says nothing: SDL hands on a few things only at
// some pump after their time (EventPump::Due).
constexpr auto kLongestSkip = std::chrono::milliseconds(100);

}  // namespace

bool IsCloseKey(const SDL_KeyboardEvent& key) {
    return key.keysym.scancode == SDL_SCANCODE_F4 && (key.keysym.mod & KMOD_ALT) != 0 &&
           key.repeat == 0;
}

// The X connection's socket, in SDL's window information only where SDL has X.
void EventPump::Follow([[maybe_unused]] SDL_Window* window) {
    socket_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo system{};
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(window, &system) == SDL_TRUE && system.subsystem == SDL_SYSWM_X11)
        socket_ = ConnectionNumber(system.info.x11.display);
#endif
}

// Pumping SDL's events costs more than the rest of an idle turn even when nothing happened
// (bench/README.md, idle_cpu_percent). A pump is due only when the socket has something to
// read, when an X call since the last pump may have read events off it into Xlib's queue, or
// after a while regardless: SDL hands on a few things only at some pump after their time, with
// nothing new on the socket (a focus change it holds back for 200 ms after a mode change, the
// screen saver's nudge every 30 s), which a pump every 100 ms delivers soon enough.
bool EventPump::Due() {
    // SDL's own queue is asked only through what fills it: a pump, or the signal watcher.
    if (socket_ < 0 || callsMade_ || queueLeft_ || pushed_.exchange(false)) return true;
    if (Clock::now() - last_ >= kLongestSkip) return true;
    // The idle wait that just ended found the socket quiet: asking again costs a system call
    // for what the next wait hears as well.
    if (std::exchange(socketQuiet_, false)) return false;
    return SocketSpeaks(socket_, std::chrono::nanoseconds(0));
}

void EventPump::Begin() {
    callsMade_ = false;
    last_ = Clock::now();
}

bool EventPump::WaitForServer(Clock::time_point until) {
    if (socket_ < 0) return false;
    // No longer than the pump that comes regardless.
    const Clock::time_point end = std::min(until, last_ + kLongestSkip);
    socketQuiet_ = !SocketSpeaks(socket_, std::max(end - Clock::now(), Clock::duration::zero()));
    return true;
}

}  // namespace sdlhost

bool SdlHost::PollEvent(HostMessage& message) {
    if (state_->pendingCloses > 0) {
        --state_->pendingCloses;
        message = HostMessage::CloseRequest;
        state_->signals.Heard();
        return true;
    }
    if (!state_->pump.Due()) return false;
    state_->pump.Begin();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (const auto heard = state_->Handle(event)) {
            message = *heard;
            if (message == HostMessage::CloseRequest) state_->signals.Heard();
            state_->pump.End(true);
            return true;
        }
    }
    state_->pump.End(false);
    return false;
}

void SdlHost::WaitEvent() {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) state_->Keep(event);
}

// Until the idle handler's next frame can be due (host/IdleCadence.h) or the server's next
// word: the loop's PollEvent pumps when there is something to hear.
void SdlHost::WaitIdle() {
    State& s = *state_;
    const auto now = sdlhost::Clock::now();
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const auto nowMs = static_cast<std::uint32_t>(tick.count());
    // Unsigned: the deadline may lie past the clock's wrap.
    const std::chrono::milliseconds left(s.cadence.WaitUntil(nowMs) - nowMs);
    if (!s.pump.WaitForServer(sdlhost::Clock::time_point(tick + left))) {
        // SDL counts its timeout in whole milliseconds, and what is left of the clock's current
        // one is less than that: the wait returns at or just after the deadline's tick.
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) != 0) s.Keep(event);
    }
    s.cadence.Woke(Milliseconds());
}

}  // namespace zenk
