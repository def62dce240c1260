// Pages straight into the window surface's pixels, in the surface's own format (through a
// 32-bit staging copy where the screen is not 32-bit).
#include <SDL.h>

#include <cstdint>

#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"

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

}  // namespace zenk
