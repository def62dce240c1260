// The window, full screen, and which way each page goes to the screen: through a hardware
// renderer where the desktop has one, else straight into the window surface.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"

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

// A present that waits for the refresh holds up only the rest of its frame (the move and the
// compose, well under a millisecond), not the next frame's start, so long as one refresh and
// that rest stay inside the game's 30 ms between frames; slower displays, and those that do not
// say their rate, go without vsync rather than risk the game's pace.
constexpr int kSlowestVsyncHertz = 40;

enum class Way { Chosen, Renderer, Surface };

// ZENK_PRESENT=renderer or =surface forces the way; anything else leaves it to the host.
Way ForcedWay() {
    const char* const forced = std::getenv("ZENK_PRESENT");
    const std::string_view way = forced != nullptr ? forced : "";
    return way == "renderer" ? Way::Renderer : way == "surface" ? Way::Surface : Way::Chosen;
}

void SayPresentation(const std::string& how) {
    std::fprintf(stderr, "%s: presenting through %s\n", program_invocation_short_name, how.c_str());
}

}  // namespace

WindowHandle SdlHost::MakeWindow(const WindowSettings& settings) {
    if (state_->window != nullptr) return 0;
    if (ForcedWay() == Way::Chosen) state_->noHardware = sdlhost::NoHardwareRenderer();
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (settings.stayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    state_->window = SDL_CreateWindow(settings.caption.c_str(), settings.left, settings.top,
                                      settings.clientWidth, settings.clientHeight, flags);
    if (state_->window == nullptr) {
        SayWhyNot("open its window");
        return 0;
    }
    SDL_ShowCursor(settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    SDL_SysWMinfo system{};
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(state_->window, &system) == SDL_TRUE &&
        system.subsystem == SDL_SYSWM_X11)
        state_->connection = ConnectionNumber(system.info.x11.display);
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
    return SDL_SetWindowDisplayMode(window, &mode) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

void SdlHost::State::GiveBackDisplay() {
    takenBy = nullptr;
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    SDL_SetWindowSize(window, windowed.w, windowed.h);
}

std::string SdlHost::State::OpenPresentation(const SDL_DisplayMode& mode) {
    const Way forced = ForcedWay();
    if (forced == Way::Surface) return "the window surface (ZENK_PRESENT=surface)";
    // The renderer's whole-number scale does not go below 1; the surface's shrinks the page.
    if (mode.w < width || mode.h < height)
        return "the window surface (the screen is smaller than the page)";
    const bool anyKind = forced == Way::Renderer;
    if (!anyKind && !noHardware.empty()) return "the window surface (" + noHardware + ")";
    const bool vsync = mode.refresh_rate >= kSlowestVsyncHertz;
    if (!renderer.Open(window, anyKind, vsync))
        return std::string("the window surface (no renderer: ") + SDL_GetError() + ")";
    return renderer.Description() + (anyKind ? " (ZENK_PRESENT=renderer)" : "");
}

void SdlHost::State::FallBackToSurface() {
    SayPresentation(std::string("the window surface (the renderer failed: ") + SDL_GetError() +
                    ")");
    renderer.Close();
    screen.Forget();
}

bool SdlHost::EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) {
    State& s = *state_;
    if (s.window == nullptr || window != SDL_GetWindowID(s.window)) return false;
    LeaveFullScreen();
    // SDL draws into colour-mapped screens (X's 8-bit ones) with no way to set their colour
    // map, and on X does not even name their format; nothing would show.
    const Uint32 format = SDL_GetWindowPixelFormat(s.window);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format)) {
        SDL_SetError(
            "the screen's pixels go through a colour map (as on 8-bit screens), which "
            "SDL cannot set; run it on a screen of 16 bits a pixel or more");
        SayWhyNot("show its pictures");
        return false;
    }
    s.width = width;
    s.height = height;
    s.fullScreen = true;
    const int display = std::max(SDL_GetWindowDisplayIndex(s.window), 0);
    const SDL_DisplayMode mode = FullScreenMode(display, width, height);
    // Before the display is taken: an OpenGL renderer remakes the window it is made on.
    const std::string how = s.OpenPresentation(mode);
    if (!s.TakeDisplay(display, mode)) {
        SayWhyNot("take the screen");
        LeaveFullScreen();
        return false;
    }
    // Without pixels to draw into every page would count as lost: say so once, here.
    if (!s.renderer.IsOpen() && SDL_GetWindowSurface(s.window) == nullptr) {
        SayWhyNot("draw into its window");
        LeaveFullScreen();
        return false;
    }
    SayPresentation(how);
    return true;
}

void SdlHost::LeaveFullScreen() {
    State& s = *state_;
    if (s.fullScreen) s.GiveBackDisplay();
    s.fullScreen = false;
    s.lost = false;
    s.screen.Forget();
    s.renderer.Close();
}

bool SdlHost::Present(const Page& page) {
    State& s = *state_;
    // Either way the present makes X calls, which may read events into Xlib's queue.
    s.pumpDue = true;
    // The window's flags, not its queued events: a switch to full screen may queue a hide
    // and a show that are both long over.
    if (s.fullScreen && (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) s.lost = true;
    if (s.lost || !s.fullScreen) return false;
    if (s.renderer.IsOpen()) {
        if (s.renderer.Show(page)) return true;
        s.FallBackToSurface();
    }
    return s.Draw(page) && SDL_UpdateWindowSurface(s.window) == 0;
}

bool SdlHost::RestorePresentation() {
    State& s = *state_;
    if (!s.lost) return s.fullScreen;
    if (!s.fullScreen || (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) return false;
    s.lost = false;
    return true;
}

}  // namespace zenk
