// SPDX-License-Identifier: Zlib
// Pages straight into the window surface's pixels, in the surface's own format (through a
// 32-bit staging copy where the screen is not 32-bit).
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/PageConvert.h"
#include "host/sdl/SdlPresenter.h"

namespace zenk::sdlhost {

namespace {

PageLookup MappedLookup(const SDL_PixelFormat& format, const PaletteRgb& palette) {
    PageLookup lookup;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = palette[i];
        lookup[i] = SDL_MapRGB(&format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                               static_cast<Uint8>(rgb));
    }
    return lookup;
}

// The window surface is asked for at every present: it is made again whenever the window's
// size changes, and the new one may take the old one's address, so size, format and pixels all
// count in telling it from the last. Where the mode is larger than the page, the page is scaled
// up by a whole factor and centred on the black that a new surface is cleared to.
class WindowSurface final : public Presenter {
public:
    explicit WindowSurface(SDL_Window* window) : window_(window) {}
    ~WindowSurface() override { Forget(); }

    bool CanShow() override { return SDL_GetWindowSurface(window_) != nullptr; }
    bool Show(const Page& page) override;
    void Reshow() override {
        if (SDL_GetWindowSurface(window_) != nullptr) SDL_UpdateWindowSurface(window_);
    }
    void Resized() override { Forget(); }
    void DeviceReset() override {}
    std::string Description() const override { return "the window surface"; }
    std::unique_ptr<Presenter> Successor(std::string&) override { return nullptr; }

private:
    // The 32-bit surface to convert the page into, ready for this window surface; nullptr when
    // it cannot be had. A new surface is cleared to black once, borders and all.
    SDL_Surface* Follow(SDL_Surface& screen);
    [[nodiscard]] bool Same(const SDL_Surface& screen) const;
    bool Remake(SDL_Surface& screen);
    // Lets go of the surface; the next one counts as new.
    void Forget();

    SDL_Window* window_;                   // not owned
    bool known_ = false;                   // false: the next surface counts as new
    const SDL_Surface* screen_ = nullptr;  // not owned; only compared
    const void* pixels_ = nullptr;         // the screen's when it was made ready
    int width_ = 0;
    int height_ = 0;
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Surface* staging_ = nullptr;  // owned; XRGB8888 where the screen is not 32-bit
    PageLookupCache lookup_;          // in the format of the surface Follow returns
};

bool WindowSurface::Show(const Page& page) {
    SDL_Surface* const shown = SDL_GetWindowSurface(window_);
    if (shown == nullptr) return false;
    SDL_Surface* const target = Follow(*shown);
    if (target == nullptr) return false;
    const SDL_PixelFormat& format = *target->format;
    const PageLookup& lookup = lookup_.For(*page.palette, [&format](const PaletteRgb& palette) {
        return MappedLookup(format, palette);
    });
    ConvertPage(page, lookup, target->pixels, target->pitch, target->w, target->h);
    return (staging_ == nullptr || SDL_BlitSurface(staging_, nullptr, shown, nullptr) == 0) &&
           SDL_UpdateWindowSurface(window_) == 0;
}

SDL_Surface* WindowSurface::Follow(SDL_Surface& screen) {
    if (!Same(screen) && !Remake(screen)) return nullptr;
    return staging_ != nullptr ? staging_ : &screen;
}

bool WindowSurface::Same(const SDL_Surface& screen) const {
    return known_ && &screen == screen_ && screen.pixels == pixels_ && screen.w == width_ &&
           screen.h == height_ && screen.format->format == format_;
}

void WindowSurface::Forget() {
    known_ = false;
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
}

bool WindowSurface::Remake(SDL_Surface& screen) {
    Forget();
    lookup_.Forget();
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

}  // namespace

std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window) {
    return std::make_unique<WindowSurface>(window);
}

}  // namespace zenk::sdlhost
