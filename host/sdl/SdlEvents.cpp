// SDL's events: the keys, the window's changes and close requests, the idle wait, and when a
// pump of SDL's events is due at all.
#include <SDL.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <utility>

#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"

namespace zenk {

namespace {

using sdlhost::Clock;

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
            if (event.key.repeat == 0) keys.Press(VirtualKeyOf(event.key.keysym.scancode));
            break;
        // The textures went with the device; the next page makes a new one. (The page's
        // texture is no render target, so a reset of the targets alone leaves it whole.)
        case SDL_RENDER_DEVICE_RESET:
            renderer.ForgetTexture();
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
                    break;
                // The window surface of the old size is gone.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    screen.Forget();
                    break;
                // What covered the window (the desktop's error box) leaves its picture behind
                // where no frame follows to replace it.
                case SDL_WINDOWEVENT_EXPOSED:
                    if (renderer.IsOpen())
                        renderer.Reshow();
                    else if (fullScreen && SDL_GetWindowSurface(window) != nullptr)
                        SDL_UpdateWindowSurface(window);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Pumping SDL's events costs tens of microseconds even when nothing happened, which at every
// turn of an idle loop is most of the process's time. Under X every event arrives on the
// server's socket, so a pump is due only when that has something to read, when an X call since
// the last pump may have read events off it into Xlib's queue, or after a while regardless:
// SDL hands on a few things only at some pump after their time, with nothing new on the socket
// (a focus change it holds back for 200 ms after a mode change, the screen saver's nudge every
// 30 s), which a pump every 100 ms delivers soon enough at ten pumps a second.
bool SdlHost::State::PumpNeeded() {
    constexpr auto kLongestSkip = std::chrono::milliseconds(100);
    // SDL's own queue is asked only through what fills it: a pump, or the signal watcher.
    if (connection < 0 || pumpDue || queueLeft || pushed.exchange(false)) return true;
    if (Clock::now() - lastPump >= kLongestSkip) return true;
    // The idle wait that just ended found the socket quiet: asking again costs a system call
    // for what the next turn, a millisecond on, hears as well.
    if (std::exchange(socketQuiet, false)) return false;
    pollfd readable{connection, POLLIN, 0};
    return poll(&readable, 1, 0) != 0;
}

bool SdlHost::PollEvent(HostMessage& message) {
    if (state_->pendingCloses > 0) {
        --state_->pendingCloses;
        message = HostMessage::CloseRequest;
        state_->signals.Heard();
        return true;
    }
    if (!state_->PumpNeeded()) return false;
    state_->pumpDue = false;
    state_->lastPump = Clock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (const auto heard = state_->Handle(event)) {
            message = *heard;
            if (message == HostMessage::CloseRequest) state_->signals.Heard();
            state_->queueLeft = true;
            return true;
        }
    }
    state_->queueLeft = false;
    return false;
}

void SdlHost::WaitEvent() {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) state_->Keep(event);
}

void SdlHost::WaitIdle() {
    // SDL counts its timeout in whole milliseconds, and what is left of the clock's current
    // one is less than that: waiting one at most returns at or just after the next tick.
    if (state_->connection < 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 1) != 0) state_->Keep(event);
        return;
    }
    // Until the clock's next millisecond or the server's next word, without pumping: the
    // loop's PollEvent pumps when there is something to hear.
    const auto sinceTick = Clock::now().time_since_epoch() % std::chrono::milliseconds(1);
    const auto left = std::chrono::nanoseconds(std::chrono::milliseconds(1)) - sinceTick;
    const timespec timeout{0, static_cast<long>(left.count())};
    pollfd readable{state_->connection, POLLIN, 0};
    state_->socketQuiet = ppoll(&readable, 1, &timeout, nullptr) == 0;
}

}  // namespace zenk
