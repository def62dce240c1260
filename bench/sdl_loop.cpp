// SPDX-License-Identifier: Zlib
// The game's job as a plain SDL2 program, the peer that whole_program.py measures the game
// against from outside: a 640 x 480 window, the same two pictures (the JPEG through SDL_image,
// the ship through SDL_LoadBMP, each mapped once onto an 8-bit surface in the display's palette
// as the game maps them; the ship keyed on black with run lengths), each frame the background in
// two strips at the scroll offset and the ship, blitted into the window surface, then SDL_Delay to
// the next 30 ms. Arrows steer, Escape or closing the window ends it.
//   sdl_loop [FIRST_FRAME.bmp]   with a file: saves the first page there, as the check reads it

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/Palette.h"
#include "game/DataFiles.h"
#include "platform/Halftone.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Uint32 kFrameMs = 30;
constexpr int kScrollSpeed = 5;
constexpr int kShipMaxSpeed = 10;
constexpr int kShipStep = 2;

struct Ship {
    SDL_Surface* picture;
    int x = 288;
    int y = 240;
    int speedX = 0;
    int speedY = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sdl_loop: %s: %s\n", what, SDL_GetError());
    std::exit(1);
}

// The pictures lie beside the program, as the game's do.
std::string Beside(const char* name) {
    char* const base = SDL_GetBasePath();
    std::string path = std::string(base != nullptr ? base : "") + name;
    SDL_free(base);
    return path;
}

SDL_Surface* MakePage() {
    SDL_Surface* page =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
    if (page == nullptr) Fail("page");
    SDL_Color colours[256];
    const zenk::PaletteRgb& palette = zenk::DisplayPalette();
    for (int i = 0; i < 256; ++i)
        colours[i] = {Uint8(palette[i] >> 16), Uint8(palette[i] >> 8), Uint8(palette[i]), 255};
    SDL_SetPaletteColors(page->format->palette, colours, 0, 256);
    return page;
}

// The loaded picture on an 8-bit surface in the page's palette, each row of its pixels
// (blue, green, red, spare) mapped by `toPage`. SDL_ConvertSurface would map through 3-3-2
// colour first: three pixels in four would differ from the game's, and flat areas by up to 60
// levels, so the peer takes the display's own mapping and shows the same picture.
template <typename RowMapping>
SDL_Surface* OnPage(SDL_Surface* loaded, const SDL_Surface* page, const char* what,
                    RowMapping toPage) {
    if (loaded == nullptr) Fail(what);
    SDL_Surface* const bgrx = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(loaded);
    if (bgrx == nullptr) Fail(what);
    SDL_Surface* const mapped =
        SDL_CreateRGBSurfaceWithFormat(0, bgrx->w, bgrx->h, 8, SDL_PIXELFORMAT_INDEX8);
    if (mapped == nullptr) Fail(what);
    SDL_SetSurfacePalette(mapped, page->format->palette);
    for (int y = 0; y < bgrx->h; ++y)
        toPage(static_cast<const Uint8*>(bgrx->pixels) + y * bgrx->pitch,
               static_cast<Uint8*>(mapped->pixels) + y * mapped->pitch, y, bgrx->w);
    SDL_FreeSurface(bgrx);
    return mapped;
}

// The background halftoned as the game draws its JPEG; the ship's colours each to the nearest
// entry, as the game copies its bitmap.
void Halftoned(const Uint8* bgrx, Uint8* target, int y, int width) {
    zenk::HalftoneRow(bgrx, target, 0, y, width);
}
void Nearest(const Uint8* bgrx, Uint8* target, int, int width) {
    for (int x = 0; x < width; ++x, bgrx += 4)
        target[x] = zenk::NearestPaletteIndex(bgrx[2], bgrx[1], bgrx[0]);
}

void Steer(Ship& ship) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (keys[SDL_SCANCODE_LEFT])
        ship.speedX -= kShipStep;
    else if (keys[SDL_SCANCODE_RIGHT])
        ship.speedX += kShipStep;
    else if (keys[SDL_SCANCODE_UP])
        ship.speedY -= kShipStep;
    else if (keys[SDL_SCANCODE_DOWN])
        ship.speedY += kShipStep;
    ship.speedX = std::clamp(ship.speedX, -kShipMaxSpeed, kShipMaxSpeed);
    ship.speedY = std::clamp(ship.speedY, -kShipMaxSpeed, kShipMaxSpeed);
    ship.x = std::clamp(ship.x + ship.speedX, 0, kWidth - ship.picture->w);
    ship.y = std::clamp(ship.y + ship.speedY, 0, kHeight - ship.picture->h);
}

void Compose(SDL_Surface* page, SDL_Surface* background, int scroll, const Ship& ship) {
    SDL_Rect bottom{0, kHeight - scroll, kWidth, scroll};
    SDL_Rect at{0, 0, 0, 0};
    SDL_BlitSurface(background, &bottom, page, &at);
    SDL_Rect top{0, 0, kWidth, kHeight - scroll};
    at = {0, scroll, 0, 0};
    SDL_BlitSurface(background, &top, page, &at);
    at = {ship.x, ship.y, 0, 0};
    SDL_BlitSurface(ship.picture, nullptr, page, &at);
}

bool QuitAsked() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event)) {
        quit = quit || event.type == SDL_QUIT ||
               (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
    }
    return quit;
}

}  // namespace

int main(int argc, char** argv) {
    // Without this, SDL on Linux backs the window surface with a texture in OpenGL, which on a
    // machine without a GPU is llvmpipe: about 90 MB more memory and ten times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init");
    SDL_Window* window = SDL_CreateWindow("sdl_loop", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (window == nullptr) Fail("SDL_CreateWindow");
    SDL_Surface* page = MakePage();
    SDL_Surface* background = OnPage(IMG_Load(Beside(zenk::kBackgroundFile).c_str()), page,
                                     zenk::kBackgroundFile, Halftoned);
    Ship ship{OnPage(SDL_LoadBMP(Beside(zenk::kShipFile).c_str()), page, zenk::kShipFile, Nearest)};
    SDL_SetColorKey(ship.picture, SDL_TRUE | SDL_RLEACCEL, zenk::kPaletteBlack);
    SDL_ShowCursor(SDL_DISABLE);

    int scroll = 0;
    Uint32 due = SDL_GetTicks();
    for (bool first = true; !QuitAsked(); first = false) {
        Compose(page, background, scroll, ship);
        if (first && argc > 1 && SDL_SaveBMP(page, argv[1]) != 0) Fail(argv[1]);
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (screen == nullptr) Fail("SDL_GetWindowSurface");
        SDL_BlitSurface(page, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(window);
        Steer(ship);
        scroll = (scroll + kScrollSpeed) % kHeight;
        due += kFrameMs;
        const Uint32 now = SDL_GetTicks();
        if (Sint32(due - now) > 0)
            SDL_Delay(due - now);
        else
            due = now;
    }
    SDL_FreeSurface(ship.picture);
    SDL_FreeSurface(background);
    SDL_FreeSurface(page);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
