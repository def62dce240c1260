// SPDX-License-Identifier: Zlib
// The window, full screen (or the window that stands in for it), and the presenter that full
// screen shows pages through.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/os/Program.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"
#include "host/sdl/SdlX11.h"

namespace zenk {

namespace {

using sdlhost::SayWhyNot;

constexpr Uint32 kLostWindowFlags = SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;

// The smallest mode that holds width x height, else the desktop's own.
SDL_DisplayMode FullScreenMode(int display, int width, int height) {
    const SDL_DisplayMode wanted{0, width, height, 0, nullptr};
    SDL_DisplayMode mode{};
    if (SDL_GetClosestDisplayMode(display, &wanted, &mode) == nullptr)
        SDL_GetDesktopDisplayMode(display, &mode);
    return mode;
}

void SayPresentation(const std::string& how) {
    std::fprintf(stderr, "%s: presenting through %s\n", ProgramName(), how.c_str());
}

// The way chosen at start is said only to a player who asked about it.
bool AskedHow(const DesktopSettings& settings) {
    const char* const forced = std::getenv("ZENK_PRESENT");
    return settings.verbose || (forced != nullptr && *forced != '\0');
}

// The largest whole scale at which width x height fits the desktop's usable area beside the
// window's frame, at least 1.
int FittingScale(SDL_Window* window, int display, int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    // Zero where the window manager has not said them yet.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    return std::max(
        1, std::min((usable.w - left - right) / width, (usable.h - top - bottom) / height));
}

}  // namespace

WindowHandle SdlHost::MakeWindow(const WindowSettings& settings) {
    if (state_->window != nullptr) return 0;
    Uint32 flags = SDL_WINDOW_SHOWN;
    // A window that stands in for the screen is an ordinary one: a frame to move and close it
    // by, and a size of the player's choosing.
    if (state_->settings.window) {
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
        if (settings.stayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    const auto make = [&] {
        return SDL_CreateWindow(settings.caption.c_str(), settings.left, settings.top,
                                settings.clientWidth, settings.clientHeight, flags);
    };
    state_->window = make();
    if (state_->window == nullptr) {
        SayWhyNot("open its window");
        return 0;
    }
    // SDL names no pixel format for X screens of 30 bits a pixel and could not draw into a
    // window of their own visual; one with 8 bits a channel, where the screen has it, SDL can.
    if (SDL_GetWindowPixelFormat(state_->window) == SDL_PIXELFORMAT_UNKNOWN &&
        !sdlhost::ScreenIsColourMapped(state_->window)) {
        if (const auto visual = sdlhost::EightBitChannelVisual(state_->window)) {
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual->c_str());
            SDL_DestroyWindow(state_->window);
            state_->window = make();
            if (state_->window == nullptr) {
                SayWhyNot("open its window");
                return 0;
            }
        }
    }
    // The screen's depth where SDL could not say it, for the pictures' colours.
    if (state_->desktopBits == 0)
        state_->desktopBits = sdlhost::ScreenDepth(state_->window).value_or(0);
    SDL_ShowCursor(settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    state_->pump.Follow(state_->window);
    sdlhost::WatchScreenSize(state_->window);
    return SDL_GetWindowID(state_->window);
}

void SdlHost::EndWindow(WindowHandle window) {
    if (state_->window == nullptr || window != SDL_GetWindowID(state_->window)) return;
    LeaveFullScreen();
    SDL_DestroyWindow(state_->window);
    state_->window = nullptr;
}

bool SdlHost::State::TakeDisplay(int display, const SDL_DisplayMode& mode) {
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    // Without a window manager nobody hears the full-screen request, so the window first covers
    // the display by itself; a window manager then finds it at the right place already.
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, mode.w, mode.h);
    takenBy = window;
    takenDisplay = display;
    // Where the nearest mode is the desktop's own, no mode changes hands: SDL would otherwise
    // "restore" it on leaving, on a CRTC that a resolution change since may have taken away
    // (an X error that ends the program).
    SDL_DisplayMode desktop{};
    const bool desktopMode = SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
                             desktop.w == mode.w && desktop.h == mode.h &&
                             desktop.format == mode.format &&
                             desktop.refresh_rate == mode.refresh_rate;
    if (SDL_SetWindowDisplayMode(window, &mode) != 0) return false;
    // The request is the window manager's to carry out, and SDL waits a tenth of a second for
    // the window to change before it gives up on one; with none to hear it and no mode to
    // change, the window that covers the display is already all that full screen is.
    if (desktopMode && !sdlhost::WindowManagerRuns(window)) return true;
    return SDL_SetWindowFullscreen(
               window, desktopMode ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN) == 0;
}

SDL_DisplayMode SdlHost::State::ShowInWindow(int display, int width, int height) {
    const int scale =
        settings.scale > 0 ? settings.scale : FittingScale(window, display, width, height);
    // Smaller, the page would have to lose whole pixels.
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowSize(window, width * scale, height * scale);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    // The desktop's refresh, for the presenter's vsync.
    SDL_DisplayMode area{};
    SDL_GetDesktopDisplayMode(display, &area);
    SDL_GetWindowSize(window, &area.w, &area.h);
    return area;
}

void SdlHost::State::ScreenChanged(const SDL_Rect& screen) {
    if (takenBy.load() == nullptr) return;
    // SDL keeps the display's bounds from before the change: what is left of them.
    SDL_Rect before{};
    SDL_Rect left{};
    if (SDL_GetDisplayBounds(takenDisplay, &before) != 0 ||
        SDL_IntersectRect(&before, &screen, &left) != SDL_TRUE)
        left = screen;
    sdlhost::PlaceWindow(window, left);
}

void SdlHost::State::GiveBackDisplay() {
    takenBy = nullptr;
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    SDL_SetWindowSize(window, windowed.w, windowed.h);
}

bool SdlHost::EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) {
    State& s = *state_;
    if (s.window == nullptr || window != SDL_GetWindowID(s.window)) return false;
    LeaveFullScreen();
    // SDL draws into colour-mapped screens (X's 8-bit ones) with no way to set their colour
    // map, and on X does not even name their format; nothing would show.
    const Uint32 format = SDL_GetWindowPixelFormat(s.window);
    if (SDL_ISPIXELFORMAT_INDEXED(format) ||
        (format == SDL_PIXELFORMAT_UNKNOWN && sdlhost::ScreenIsColourMapped(s.window))) {
        SDL_SetError(
            "the screen's pixels go through a colour map (as on 8-bit screens), which "
            "SDL cannot set; run it on a screen of 16 bits a pixel or more");
        SayWhyNot("show its pictures");
        return false;
    }
    s.fullScreen = true;
    const int display = std::max(SDL_GetWindowDisplayIndex(s.window), 0);
    // A scale asked for in full screen asks for a mode that holds the page that many times.
    const int scale = std::max(s.settings.scale, 1);
    const SDL_DisplayMode mode = s.settings.window
                                     ? s.ShowInWindow(display, width, height)
                                     : FullScreenMode(display, width * scale, height * scale);
    // Before the display is taken: an OpenGL renderer remakes the window it is made on.
    std::string how;
    s.presenter = sdlhost::OpenPresenter(s.window, mode, width, height, s.noHardware, how);
    if (!s.settings.window && !s.TakeDisplay(display, mode)) {
        SayWhyNot("take the screen");
        LeaveFullScreen();
        return false;
    }
    // Without pixels to draw into every page would count as lost: say so once, here.
    if (!s.presenter->CanShow()) {
        SayWhyNot("draw into its window");
        LeaveFullScreen();
        return false;
    }
    if (AskedHow(s.settings)) SayPresentation(how);
    return true;
}

void SdlHost::LeaveFullScreen() {
    State& s = *state_;
    if (s.fullScreen && !s.settings.window) s.GiveBackDisplay();
    s.fullScreen = false;
    s.lost = false;
    s.presenter.reset();
}

bool SdlHost::Present(const Page& page) {
    State& s = *state_;
    // Either way the present makes X calls, which may read events into Xlib's queue.
    s.pump.CallsMade();
    s.cadence.Presented();
    // The window's flags, not its queued events: a switch to full screen may queue a hide
    // and a show that are both long over.
    if (s.fullScreen && (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) s.lost = true;
    if (s.lost || !s.fullScreen) return false;
    if (s.presenter->Show(page)) return true;
    std::string why;
    auto successor = s.presenter->Successor(why);
    if (successor == nullptr) return false;
    SayPresentation(successor->Description() + " (" + why + ")");
    s.presenter = std::move(successor);
    return s.presenter->Show(page);
}

bool SdlHost::RestorePresentation() {
    State& s = *state_;
    if (!s.lost) return s.fullScreen;
    if (!s.fullScreen || (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) return false;
    s.lost = false;
    return true;
}

}  // namespace zenk
