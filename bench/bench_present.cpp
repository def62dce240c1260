// SPDX-License-Identifier: Zlib
// Showing a page and making a frame: present_vs_sdl and present_vs_sdl_renderer (the flip's
// page into a window surface as the SDL host presents it, against SDL's blit and SDL's renderer
// path), present_WxH_vs_floor (against the faster of memset and non-temporal rows) and
// frame_vs_budget; bench/README.md says what each side does.
// Neither side's final hand-over to the screen is counted; all run on the dummy video driver,
// and every side's pixels are checked against ours first.

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Palette.h"
#include "game/Salvek1.h"
#include "host/Cpu.h"
#include "host/PageConvert.h"
#include "platform/Forms.h"

namespace zenk::bench {
namespace {

constexpr double kFrameBudgetSeconds = 0.030;

// Three hidden windows of the page's size: one whose surface we draw into, one whose surface
// SDL blits into, and one with SDL's software renderer.
struct Windows {
    Windows() {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ours = SDL_CreateWindow("ours", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        blitted = SDL_CreateWindow("sdl", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        rendered = SDL_CreateWindow("renderer", 0, 0, kPageWidth, kPageHeight, SDL_WINDOW_HIDDEN);
        renderer = rendered == nullptr ? nullptr : SDL_CreateRenderer(rendered, -1, 0);
        if (ours == nullptr || blitted == nullptr || renderer == nullptr)
            throw std::runtime_error(SDL_GetError());
    }
    ~Windows() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(rendered);
        SDL_DestroyWindow(blitted);
        SDL_DestroyWindow(ours);
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    SDL_Window* ours = nullptr;
    SDL_Window* blitted = nullptr;
    SDL_Window* rendered = nullptr;
    SDL_Renderer* renderer = nullptr;
};

Windows* gWindows = nullptr;

// A page with every index in use.
const std::vector<std::uint8_t>& PagePixels() {
    static const std::vector<std::uint8_t> pixels = Noise(5);
    return pixels;
}

Page ThePage() {
    return {PagePixels().data(), kPageWidth, kPageHeight, kPageWidth, &DisplayPalette()};
}

PageLookup MappedLookup(const SDL_PixelFormat& format, const PaletteRgb& palette) {
    PageLookup lookup;
    for (int i = 0; i < 256; ++i)
        lookup[i] = SDL_MapRGB(&format, static_cast<Uint8>(palette[i] >> 16),
                               static_cast<Uint8>(palette[i] >> 8), static_cast<Uint8>(palette[i]));
    return lookup;
}

void ConvertInto(SDL_Surface& shown, const Page& page, const PageLookup& lookup) {
    ConvertPage(page, lookup, shown.pixels, shown.pitch, shown.w, shown.h);
}

void BM_Present_Ours(benchmark::State& state) {
    const Page page = ThePage();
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
        ConvertInto(*shown, page, lookup);
    }
    Stamp(state);
}

// The page as SDL keeps it: an 8-bit surface in the display palette.
SDL_Surface* SdlPage() { return SdlIndexed(PagePixels(), kPageWidth, kPageHeight); }

// SDL's one call for the same job: the 8-bit page blitted through its palette into the window
// surface.
bool BlitToWindow(SDL_Surface* page) {
    SDL_Surface* shown = SDL_GetWindowSurface(gWindows->blitted);
    return shown != nullptr && SDL_BlitSurface(page, nullptr, shown, nullptr) == 0;
}

void BM_Present_Sdl(benchmark::State& state) {
    SDL_Surface* page = SdlPage();
    for (auto _ : state) {
        if (!BlitToWindow(page)) {
            state.SkipWithError(SDL_GetError());
            break;
        }
    }
    Stamp(state);
    SDL_FreeSurface(page);
}

// SDL's usual way through its renderer: a streaming texture locked, the page blitted into its
// pixels through a surface over them, and the texture copied onto the software renderer's
// target. The surface is made again only when the lock hands out other pixels.
class RendererPath {
public:
    RendererPath()
        : page_(SdlPage()),
          texture_(SDL_CreateTexture(gWindows->renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kPageWidth, kPageHeight)) {}
    ~RendererPath() {
        SDL_FreeSurface(locked_);
        SDL_DestroyTexture(texture_);
        SDL_FreeSurface(page_);
    }
    RendererPath(const RendererPath&) = delete;
    RendererPath& operator=(const RendererPath&) = delete;

    bool Present() {
        if (texture_ == nullptr || !BlitIntoTexture()) return false;
        return SDL_RenderCopy(gWindows->renderer, texture_, nullptr, nullptr) == 0;
    }

private:
    bool BlitIntoTexture() {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
        if (locked_ == nullptr || locked_->pixels != pixels || locked_->pitch != pitch) {
            SDL_FreeSurface(locked_);
            locked_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kPageWidth, kPageHeight, 32, pitch,
                                                         SDL_PIXELFORMAT_ARGB8888);
        }
        const bool blitted =
            locked_ != nullptr && SDL_BlitSurface(page_, nullptr, locked_, nullptr) == 0;
        SDL_UnlockTexture(texture_);
        return blitted;
    }

    SDL_Surface* page_;
    SDL_Texture* texture_;
    SDL_Surface* locked_ = nullptr;  // over the pixels of the texture's last lock
};

void BM_Present_SdlRenderer(benchmark::State& state) {
    RendererPath path;
    for (auto _ : state) {
        if (!path.Present()) {
            state.SkipWithError(SDL_GetError());
            break;
        }
    }
    Stamp(state);
}

// Our window surface after one present.
SDL_Surface& OurPresentedSurface() {
    SDL_Surface* shown = SDL_GetWindowSurface(gWindows->ours);
    if (shown == nullptr) throw std::runtime_error(SDL_GetError());
    ConvertInto(*shown, ThePage(), MappedLookup(*shown->format, DisplayPalette()));
    return *shown;
}

Outputs PresentVersusSdl() {
    SDL_Surface* page = SdlPage();
    const bool blitted = BlitToWindow(page);
    SDL_FreeSurface(page);
    SDL_Surface* shown = SDL_GetWindowSurface(gWindows->blitted);
    return {Pixels(OurPresentedSurface()), blitted ? Pixels(*shown) : std::vector<std::uint8_t>{}};
}

// The renderer's target read back as red, green, blue: its format and spare byte are its own.
Outputs PresentVersusRenderer() {
    RendererPath path;
    std::vector<std::uint8_t> rendered(std::size_t{3} * kPageWidth * kPageHeight);
    if (!path.Present() || SDL_RenderReadPixels(gWindows->renderer, nullptr, SDL_PIXELFORMAT_RGB24,
                                                rendered.data(), 3 * kPageWidth) != 0)
        rendered.clear();
    return {Rgb24(OurPresentedSurface()), rendered};
}

// --- the present at a desktop's size ---

// The page converted as SdlHost converts it into a window of width x height, scaled up by the
// largest whole factor and centred.
void BM_PresentScaled(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
    const PageLookup lookup = ArgbLookup(DisplayPalette());
    const Page page = ThePage();
    for (auto _ : state) {
        ConvertPage(page, lookup, target.data(), width * 4, width, height);
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

// The write floors under it: the bytes it writes, the picture's rows in the same target where
// PlacePage puts them (the borders it leaves alone), written by a memset of each row, or by
// non-temporal stores, which skip reading the lines into the cache first. Either may be the
// faster at a size; the ratio takes the faster.
// Each of the picture's rows written with the value of the repetition by writeRow(row, value,
// bytes), then finish() after the last.
template <typename WriteRow, typename Finish>
void WriteFloor(benchmark::State& state, WriteRow writeRow, Finish finish) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
    const PagePlacement place = PlacePage(kPageWidth, kPageHeight, width, height);
    const auto rowBytes = static_cast<std::size_t>(kPageWidth * place.scale) * 4;
    std::uint8_t value = 0;
    for (auto _ : state) {
        ++value;
        for (std::int32_t y = place.top; y < place.top + kPageHeight * place.scale; ++y)
            writeRow(reinterpret_cast<std::uint8_t*>(
                         &target[static_cast<std::size_t>(y) * width + place.left]),
                     value, rowBytes);
        finish();
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

void BM_PresentFloor(benchmark::State& state) {
    WriteFloor(
        state,
        [](std::uint8_t* row, std::uint8_t value, std::size_t bytes) {
            std::memset(row, value, bytes);
        },
        [] {});
}

// A row by 32-byte non-temporal stores, the bytes before the first 32-byte boundary and after
// the last one by memset.
__attribute__((target("avx2"))) void StreamRow(std::uint8_t* row, std::uint8_t value,
                                               std::size_t bytes) {
    const std::size_t head =
        std::min(bytes, (32 - reinterpret_cast<std::uintptr_t>(row) % 32) % 32);
    std::memset(row, value, head);
    const __m256i filled = _mm256_set1_epi8(static_cast<char>(value));
    std::size_t at = head;
    for (; at + 32 <= bytes; at += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(row + at), filled);
    std::memset(row + at, value, bytes - at);
}

void BM_PresentFloorStreamed(benchmark::State& state) {
    if (!CpuLevelAvailable(CpuLevel::Avx2))
        state.SkipWithError("no AVX2");
    else
        // The stores reach memory in their own order: the next repetition's must not overtake.
        WriteFloor(state, StreamRow, [] { _mm_sfence(); });
}

struct DesktopSize {
    std::int32_t width;
    std::int32_t height;
};

constexpr DesktopSize kDesktopSizes[] = {
    {640, 480}, {1280, 960}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

void DesktopSizes(benchmark::internal::Benchmark* benchmark) {
    for (const DesktopSize& size : kDesktopSizes) benchmark->Args({size.width, size.height});
}

std::vector<Ratio> ScaledVersusFloor() {
    std::vector<Ratio> ratios;
    for (const DesktopSize& size : kDesktopSizes) {
        const std::string args = std::to_string(size.width) + "/" + std::to_string(size.height);
        ratios.push_back(
            FloorOverOurs("present_" + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + "_vs_floor",
                          "BM_PresentScaled/" + args,
                          {"BM_PresentFloor/" + args, "BM_PresentFloorStreamed/" + args}));
    }
    return ratios;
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
BENCHMARK(BM_Present_SdlRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScaled)->Apply(DesktopSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFloor)->Apply(DesktopSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFloorStreamed)->Apply(DesktopSizes)->Unit(benchmark::kMicrosecond);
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
        std::vector<Ratio> ratios{
            PeerOverOurs("present_vs_sdl", "BM_Present_Ours", "BM_Present_Sdl", PresentVersusSdl),
            PeerOverOurs("present_vs_sdl_renderer", "BM_Present_Ours", "BM_Present_SdlRenderer",
                         PresentVersusRenderer)};
        for (Ratio& scaled : ScaledVersusFloor()) ratios.push_back(std::move(scaled));
        ratios.push_back(FrameVersusBudget());
        result = RunAndPrintRatios(argc, argv, ratios);
    }
    SDL_Quit();
    return result;
}
