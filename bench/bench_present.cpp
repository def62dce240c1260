// Showing a page and making a frame. present_vs_sdl: the flip's 640 x 480 8-bit page through
// the palette into the streaming texture that the SDL host shows, with the conversion the SDL
// host uses, against SDL's own way (blit to an ARGB8888 surface, update the texture), both
// then copied onto the renderer as the SDL host does; SDL's renderer set up as the SDL host
// sets it up, on the dummy video driver. frame_vs_budget: one whole frame of the unchanged game
// on the headless host, its present converting the page the same way, against the 30 ms that
// a frame may take.

#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Palette.h"
#include "game/Salvek1.h"
#include "platform/Forms.h"
#include "platform/host/PageConvert.h"

namespace zenk::bench {
namespace {

constexpr double kFrameBudgetSeconds = 0.030;

struct Renderer {
    Renderer() {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = SDL_CreateWindow("bench", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        renderer =
            window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) throw std::runtime_error(SDL_GetError());
        SDL_RenderSetLogicalSize(renderer, kPageWidth, kPageHeight);
    }
    ~Renderer() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    [[nodiscard]] SDL_Texture* Texture() const {
        return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kPageWidth, kPageHeight);
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

Renderer* gRenderer = nullptr;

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

void BM_Present_Ours(benchmark::State& state) {
    SDL_Texture* texture = gRenderer->Texture();
    const Page page{PagePixels().data(), kPageWidth, kPageHeight, kPageWidth, &DisplayPalette()};
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        ConvertPage(page, pixels, pitch, kPageWidth, kPageHeight);
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(gRenderer->renderer, texture, nullptr, nullptr);
    }
    SDL_DestroyTexture(texture);
}

void BM_Present_Sdl(benchmark::State& state) {
    SDL_Texture* texture = gRenderer->Texture();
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
        SDL_RenderCopy(gRenderer->renderer, texture, nullptr, nullptr);
    }
    SDL_FreeSurface(colours);
    SDL_FreeSurface(page);
    SDL_DestroyTexture(texture);
}

// The part both sides share: the texture copied onto the renderer.
void BM_Present_CopyOnly(benchmark::State& state) {
    SDL_Texture* texture = gRenderer->Texture();
    for (auto _ : state) SDL_RenderCopy(gRenderer->renderer, texture, nullptr, nullptr);
    SDL_DestroyTexture(texture);
}

// The game from its data folder; every pass of its message loop makes one frame, because the
// clock moves a frame's interval at every reading.
void BM_Frame(benchmark::State& state) {
    HeadlessHost host(DataFile("Salvek1"));
    host.SetKeepPages(false);
    host.SetMillisecondsStep(30);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    host.SetPresentHook([&](const Page& page) {
        ConvertPage(page, screen.data(), kPageWidth * 4, kPageWidth, kPageHeight);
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
BENCHMARK(BM_Present_CopyOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

Ratio FrameVersusBudget() {
    return {"frame_vs_budget", [](const MedianTimes& times) {
                const double frame = times.Seconds("BM_Frame");
                return frame > 0 ? kFrameBudgetSeconds / frame : 0;
            }};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    StartSdlVideo();
    int result = 0;
    {
        Renderer renderer;
        gRenderer = &renderer;
        result =
            RunAndPrintRatios(argc, argv,
                              {PeerOverOurs("present_vs_sdl", "BM_Present_Ours", "BM_Present_Sdl"),
                               FrameVersusBudget()});
    }
    SDL_Quit();
    return result;
}
