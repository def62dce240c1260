// Showing a page and making a frame. present_vs_sdl: the flip's 640 x 480 8-bit page through
// the palette straight into a window surface's pixels, as the SDL host presents it (the lookup
// made once in the surface's format, the surface and the palette checked every frame), against
// SDL's usual way (blit to an ARGB8888 surface, update a streaming texture, copy it onto SDL's
// software renderer); neither side's final hand-over to the screen (SDL_UpdateWindowSurface,
// SDL_RenderPresent) is counted. Both on the dummy video driver. frame_vs_budget: one whole
// frame of the unchanged game on the headless host, its present converting the page the same
// way, against the 30 ms that a frame may take.

#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Palette.h"
#include "game/Salvek1.h"
#include "host/PageConvert.h"
#include "platform/Forms.h"

namespace zenk::bench {
namespace {

constexpr double kFrameBudgetSeconds = 0.030;

// Two hidden windows of the page's size: one whose surface we draw into, one with SDL's
// software renderer for SDL's side.
struct Windows {
    Windows() {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ours = SDL_CreateWindow("ours", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        peers = SDL_CreateWindow("sdl", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        renderer = peers == nullptr ? nullptr : SDL_CreateRenderer(peers, -1, 0);
        if (ours == nullptr || renderer == nullptr) throw std::runtime_error(SDL_GetError());
    }
    ~Windows() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(peers);
        SDL_DestroyWindow(ours);
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    SDL_Window* ours = nullptr;
    SDL_Window* peers = nullptr;
    SDL_Renderer* renderer = nullptr;
};

Windows* gWindows = nullptr;

// A page with every index in use.
const std::vector<std::uint8_t>& PagePixels() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> made(static_cast<std::size_t>(kPageWidth) * kPageHeight);
        std::mt19937 random(5);
        for (std::uint8_t& p : made) p = static_cast<std::uint8_t>(random());
        return made;
    }();
    return pixels;
}

PageLookup MappedLookup(const SDL_PixelFormat& format, const PaletteRgb& palette) {
    PageLookup lookup;
    for (int i = 0; i < 256; ++i)
        lookup[i] = SDL_MapRGB(&format, static_cast<Uint8>(palette[i] >> 16),
                               static_cast<Uint8>(palette[i] >> 8), static_cast<Uint8>(palette[i]));
    return lookup;
}

void BM_Present_Ours(benchmark::State& state) {
    const Page page{PagePixels().data(), kPageWidth, kPageHeight, kPageWidth, &DisplayPalette()};
    SDL_Surface* const first = SDL_GetWindowSurface(gWindows->ours);
    if (first == nullptr || first->format->BytesPerPixel != 4) {
        state.SkipWithError("no 32-bit window surface");
        return;
    }
    PaletteRgb mapped = *page.palette;
    PageLookup lookup = MappedLookup(*first->format, mapped);
    for (auto _ : state) {
        SDL_Surface* const shown = SDL_GetWindowSurface(gWindows->ours);
        if (shown != first) {
            state.SkipWithError("the window surface changed");
            break;
        }
        if (*page.palette != mapped) {
            mapped = *page.palette;
            lookup = MappedLookup(*shown->format, mapped);
        }
        ConvertPage(page, lookup, shown->pixels, shown->pitch, shown->w, shown->h);
    }
    Stamp(state);
}

void BM_Present_Sdl(benchmark::State& state) {
    SDL_Texture* texture = SDL_CreateTexture(gWindows->renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, kPageWidth, kPageHeight);
    SDL_Surface* page =
        SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_SetSurfacePalette(page, SdlDisplayPalette());
    std::copy(PagePixels().begin(), PagePixels().end(), static_cast<Uint8*>(page->pixels));
    SDL_Surface* colours =
        SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        if (SDL_BlitSurface(page, nullptr, colours, nullptr) != 0 ||
            SDL_UpdateTexture(texture, nullptr, colours->pixels, colours->pitch) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        SDL_RenderCopy(gWindows->renderer, texture, nullptr, nullptr);
    }
    Stamp(state);
    SDL_FreeSurface(colours);
    SDL_FreeSurface(page);
    SDL_DestroyTexture(texture);
}

// The game from its data folder; every pass of its message loop makes one frame, because the
// clock moves a frame's interval at every reading.
void BM_Frame(benchmark::State& state) {
    HeadlessHost host(DataFile("Salvek1"));
    host.SetKeepPages(false);
    host.SetMillisecondsStep(30);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    const PageLookup lookup = ArgbLookup(DisplayPalette());
    host.SetPresentHook([&](const Page& page) {
        ConvertPage(page, lookup, screen.data(), kPageWidth * 4, kPageWidth, kPageHeight);
    });
    host.SetPollHook([&] {
        if (!state.KeepRunning()) Application->Terminate();
    });
    Salvek1();
    if (!host.ErrorBoxes().empty()) state.SkipWithError(host.ErrorBoxes().front().text.c_str());
    state.counters["frames"] = host.Presents();
}

BENCHMARK(BM_Present_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Sdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

Ratio FrameVersusBudget() {
    return {"frame_vs_budget",
            [](const RunTimes& times) {
                const double frame = times.Seconds("BM_Frame");
                return frame > 0 ? kFrameBudgetSeconds / frame : 0;
            },
            {}};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    StartSdlVideo();
    int result = 0;
    {
        Windows windows;
        gWindows = &windows;
        result =
            RunAndPrintRatios(argc, argv,
                              {PeerOverOurs("present_vs_sdl", "BM_Present_Ours", "BM_Present_Sdl"),
                               FrameVersusBudget()});
    }
    SDL_Quit();
    return result;
}
