// The window, full screen, and each page onto the screen.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>

#include "host/SdlHost.h"
#include "host/SdlHostState.h"

namespace zenk {

namespace sdlhost {

SDL_Surface* ScreenTarget::Follow(SDL_Surface& screen, const PaletteRgb& palette) {
    const bool remade = !Same(screen);
    if (remade && !Remake(screen)) return nullptr;
    SDL_Surface& target = staging_ != nullptr ? *staging_ : screen;
    if (remade || palette != palette_) {
        palette_ = palette;
        MapPalette(*target.format);
    }
    return &target;
}

bool ScreenTarget::Finish(SDL_Surface& screen) const {
    return staging_ == nullptr || SDL_BlitSurface(staging_, nullptr, &screen, nullptr) == 0;
}

bool ScreenTarget::Same(const SDL_Surface& screen) const {
    return known_ && &screen == screen_ && screen.pixels == pixels_ && screen.w == width_ &&
           screen.h == height_ && screen.format->format == format_;
}

void ScreenTarget::Forget() {
    known_ = false;
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
}

bool ScreenTarget::Remake(SDL_Surface& screen) {
    Forget();
    if (screen.format->BytesPerPixel != 4) {
        staging_ =
            SDL_CreateRGBSurfaceWithFormat(0, screen.w, screen.h, 32, SDL_PIXELFORMAT_RGB888);
        if (staging_ == nullptr) return false;
    }
    SDL_Surface& target = staging_ != nullptr ? *staging_ : screen;
    if (SDL_FillRect(&target, nullptr, SDL_MapRGB(target.format, 0, 0, 0)) != 0) return false;
    known_ = true;
    screen_ = &screen;
    pixels_ = screen.pixels;
    width_ = screen.w;
    height_ = screen.h;
    format_ = screen.format->format;
    return true;
}

void ScreenTarget::MapPalette(const SDL_PixelFormat& format) {
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = palette_[i];
        lookup_[i] = SDL_MapRGB(&format, static_cast<Uint8>(rgb >> 16),
                                static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
}

}  // namespace sdlhost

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

}  // namespace

WindowHandle SdlHost::CreateWindow(const WindowSettings& settings) {
    if (state_->window != nullptr) return 0;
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

void SdlHost::DestroyWindow(WindowHandle window) {
    if (state_->window == nullptr || window != SDL_GetWindowID(state_->window)) return;
    LeaveFullScreen();
    SDL_DestroyWindow(state_->window);
    state_->window = nullptr;
}

bool SdlHost::State::TakeDisplay() {
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    const SDL_DisplayMode mode = FullScreenMode(display, width, height);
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

// Straight into the window surface, asked for at every present: it is made again whenever the
// window's size changes. Where the mode is larger than the page, the page is scaled up by a
// whole factor and centred on the black that the surface was cleared to.
bool SdlHost::State::Draw(const Page& page) {
    SDL_Surface* const shown = SDL_GetWindowSurface(window);
    if (shown == nullptr) return false;
    SDL_Surface* const target = screen.Follow(*shown, *page.palette);
    if (target == nullptr) return false;
    ConvertPage(page, screen.Lookup(), target->pixels, target->pitch, target->w, target->h);
    return screen.Finish(*shown);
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
    if (!s.TakeDisplay()) {
        SayWhyNot("take the screen");
        LeaveFullScreen();
        return false;
    }
    // Without pixels to draw into every page would count as lost: say so once, here.
    if (SDL_GetWindowSurface(s.window) == nullptr) {
        SayWhyNot("draw into its window");
        LeaveFullScreen();
        return false;
    }
    return true;
}

void SdlHost::LeaveFullScreen() {
    State& s = *state_;
    if (s.fullScreen) s.GiveBackDisplay();
    s.fullScreen = false;
    s.lost = false;
    s.screen.Forget();
}

bool SdlHost::Present(const Page& page) {
    State& s = *state_;
    s.pumpDue = true;
    // The window's flags, not its queued events: a switch to full screen may queue a hide
    // and a show that are both long over.
    if (s.fullScreen && (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) s.lost = true;
    if (s.lost || !s.fullScreen) return false;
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
