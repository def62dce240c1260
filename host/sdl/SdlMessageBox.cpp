// SPDX-License-Identifier: Zlib
// The error box: SDL's, over the game's window, or where the desktop has none, or no window
// manager to give SDL's the keyboard, one that the host draws in the window (DrawnBox.h). The
// text goes to stderr in any case. The dead end: the drawn box in the window made ordinary.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "host/DrawnBox.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"
#include "host/sdl/SdlX11.h"

namespace zenk {

namespace {

using sdlhost::SayWhyNot;
using sdlhost::ShowsPictures;

// The window the drawn box makes where the game has none yet: the picture's size.
constexpr int kBoxWindowWidth = 640;
constexpr int kBoxWindowHeight = 480;

BoxKey BoxKeyOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return BoxKey::Enter;
        case SDL_SCANCODE_SPACE:
            return BoxKey::Space;
        case SDL_SCANCODE_ESCAPE:
            return BoxKey::Escape;
        default:
            return BoxKey::Other;
    }
}

}  // namespace

void SdlHost::ShowError(const std::string& caption, const std::string& text,
                        const std::string& cause) {
    std::fprintf(stderr, "%s\n", ErrorLine(caption, text, cause).c_str());
    std::fflush(stderr);
    if (std::getenv("ZENK_NO_MESSAGE_BOX") != nullptr) return;
    // A game that a signal is ending shows nothing more; nor does one whose box a signal ended.
    if (EndSignals::Received() != 0) return;
    // SDL's box on X takes keys only once a window manager has given it the focus.
    const bool shown =
        sdlhost::WindowManagerRuns(state_->window) && state_->ShowDesktopBox(caption, text);
    if (!shown && EndSignals::Received() == 0) state_->ShowDrawnBox(caption, text);
    // Keys that went to the box are not the game's; what else it heard waits in SDL's queue.
    state_->keys = KeyLatch{};
    state_->pump.CallsMade();
}

bool SdlHost::ShowDeadEnd(const std::string& caption, const std::string& text) {
    State& s = *state_;
    if (s.window == nullptr || !ShowsPictures(SDL_GetCurrentVideoDriver())) return false;
    LeaveFullScreen();
    s.failureStatus = 1;
    // Where errors go to stderr alone, the text is there already and nobody is to dismiss it.
    if (std::getenv("ZENK_NO_MESSAGE_BOX") != nullptr) return true;
    // An ordinary window, whatever the form asked for: a frame with a close button, under other
    // windows when they are raised, with the pointer, at the box's size in the middle.
    SDL_SetWindowBordered(s.window, SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(s.window, SDL_FALSE);
    SDL_SetWindowSize(s.window, kBoxWindowWidth, kBoxWindowHeight);
    SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Surface* const screen = SDL_GetWindowSurface(s.window);
    if (screen == nullptr || SDL_FillRect(screen, nullptr, 0) != 0 ||
        !s.RunDrawnBox(s.window, caption, text))
        SayWhyNot("show where it stopped");
    // The dead end is over either way; a signal's close request needs no loop to hear it.
    if (std::exchange(s.pendingCloses, 0) > 0) s.signals.Heard();
    return true;
}

// SDL's box, over the game's window and centred on it. On X11 SDL shows it from a forked
// child; the guard makes that child end with the game and with any end signal, and a killed
// child makes SDL return, so the loop hears the signal's close request.
bool SdlHost::State::ShowDesktopBox(const std::string& caption, const std::string& text) {
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_ERROR, window, caption.c_str(), text.c_str(), 1, &ok, nullptr};
    const EndSignals::ChildGuard guard;
    // The box takes the focus, and SDL would minimise a full-screen window that loses it: the
    // game would then find its screen lost, and beep, until someone brought it back. SDL hears
    // of the loss when it next pumps, so it pumps before the hint is put back.
    const char* const minimise = SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
    const std::string wasMinimising = minimise != nullptr ? minimise : "";
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    int pressed = -1;
    const bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    SDL_PumpEvents();
    if (minimise != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, wasMinimising.c_str());
    } else {
        SDL_ResetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);
    }
    return shown;
}

// Where the desktop has no box to show, the host draws one in its own window; without a window
// yet it makes one for the box.
void SdlHost::State::ShowDrawnBox(const std::string& caption, const std::string& text) {
    // Nobody could see the box, let alone dismiss it.
    if (!ShowsPictures(SDL_GetCurrentVideoDriver())) return;
    SDL_Window* const own =
        window != nullptr
            ? nullptr
            : SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kBoxWindowWidth, kBoxWindowHeight, SDL_WINDOW_SHOWN);
    SDL_Window* const target = own != nullptr ? own : window;
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    if (target == nullptr || !RunDrawnBox(target, caption, text)) SayWhyNot("show its error box");
    SDL_ShowCursor(cursor);
    if (own != nullptr) SDL_DestroyWindow(own);
}

// Modal: nothing but the box runs until it is dismissed, or a close request (a signal, the
// window manager) ends it and goes on to the loop. The screen is put back as it was.
bool SdlHost::State::RunDrawnBox(SDL_Window* target, const std::string& caption,
                                 const std::string& text) {
    SDL_Surface* const shown = SDL_GetWindowSurface(target);
    if (shown == nullptr) return false;
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    const SurfacePtr before(SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0),
                            SDL_FreeSurface);
    const SurfacePtr withBox(SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0),
                             SDL_FreeSurface);
    if (before == nullptr || withBox == nullptr) return false;
    DrawnBox box(caption, text, withBox->w, withBox->h);
    box.Draw(static_cast<std::uint32_t*>(withBox->pixels), withBox->pitch / 4);
    const auto show = [target](SDL_Surface& picture) {
        SDL_Surface* const screen = SDL_GetWindowSurface(target);
        return screen != nullptr && SDL_BlitSurface(&picture, nullptr, screen, nullptr) == 0 &&
               SDL_UpdateWindowSurface(target) == 0;
    };
    if (!show(*withBox)) return false;
    // Without a window manager nobody else gives the window the keyboard.
    SDL_SetWindowInputFocus(target);
    for (bool up = true; up;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) return false;
        switch (event.type) {
            case SDL_KEYDOWN:
                if (sdlhost::IsCloseKey(event.key)) {
                    ++pendingCloses;
                    up = false;
                } else {
                    up = !DrawnBox::Dismisses(BoxKeyOf(event.key.keysym.scancode));
                }
                break;
            case SDL_KEYUP:
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT)
                    box.PointerDown(event.button.x, event.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    up = !box.PointerUp(event.button.x, event.button.y);
                break;
            default: {
                // The host's own handling first: an uncovered window shows its last page again.
                const auto heard = Handle(event);
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    show(*withBox);
                if (heard == HostMessage::CloseRequest) {
                    ++pendingCloses;
                    up = false;
                }
                break;
            }
        }
    }
    show(*before);
    return true;
}

}  // namespace zenk
