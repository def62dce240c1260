// The ship against SDL: (a) loading its 64 x 48 8-bit bitmap, TBitmap::LoadFromFile against
// SDL_LoadBMP; (b) drawing it colour-keyed (key 0) onto a 640 x 480 8-bit page, BltFast against
// SDL_BlitSurface. Both sides read the same file, made here, and share one palette, so SDL's
// blit needs no colour translation. Ends with `ratio NAME VALUE` lines: SDL's time over ours.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "display/DirectDraw.h"
#include "display/Palette.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"
#include "tools/pictures/BmpWriter.h"

namespace {

using namespace zenk;

constexpr std::int32_t kShipWidth = 64;
constexpr std::int32_t kShipHeight = 48;
constexpr std::int32_t kPageWidth = 640;
constexpr std::int32_t kPageHeight = 480;
// These centre the ship, (640 - 64) / 2 = 288 and (480 - 48) / 2 = 216, so it lies wholly on the
// page and neither side has any clipping to do.
constexpr std::int32_t kShipX = 288;
constexpr std::int32_t kShipY = 216;

// Set in main before the benchmarks run; both loaders and both drawing benchmarks read the picture
// from this path.
std::string gShipPath;

// A hull in the display palette's colours on index 0, which the key makes transparent.
std::vector<std::uint8_t> ShipFile() {
    pictures::BmpFields fields;
    fields.width = kShipWidth;
    fields.height = kShipHeight;
    fields.bitsPerPixel = 8;
    // The file carries the display palette itself, which is how the SDL side comes by the same
    // colours: it copies them from the loaded ship to its page.
    fields.palette.assign(DisplayPalette().begin(), DisplayPalette().end());
    pictures::IndexImage ship{kShipWidth, kShipHeight, {}};
    for (std::int32_t y = 0; y < kShipHeight; ++y)
        for (std::int32_t x = 0; x < kShipWidth; ++x) {
            const int dx = x - kShipWidth / 2;
            const int dy = y - kShipHeight / 2;
            // An ellipse with half-axes 24 and 18: at dy = 0 it needs dx * dx < 576, at dx = 0 dy
            // * dy < 324. The hull therefore spans x 9 to 55 and y 7 to 41, and the key has a
            // transparent margin to skip on all four sides.
            const bool hull = dx * dx * 9 + dy * dy * 16 < 24 * 24 * 9;
            ship.indices.push_back(hull ? CubeIndex(x % 6, 5 - y % 6, 2) : kPaletteBlack);
        }
    fields.pixels = pictures::PackIndices(ship, 8, false);
    return pictures::WriteBmp(fields);
}

void BM_LoadShip_Ours(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew in each pass, so construction and destruction are timed along with the load,
        // as SDL's allocation and free are below.
        TBitmap bitmap;
        bitmap.LoadFromFile(gShipPath);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

void BM_LoadShip_Sdl(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* ship = SDL_LoadBMP(gShipPath.c_str());
        if (ship == nullptr) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::DoNotOptimize(ship->pixels);
        // Freed inside the loop: it belongs to the timed work, and without it every iteration
        // would leak a surface.
        SDL_FreeSurface(ship);
    }
}

// The caller owns the surface returned and must Release it. A failure throws, so the result needs
// no check.
IDirectDrawSurface* MakeSurface(IDirectDraw& directDraw, std::int32_t width, std::int32_t height) {
    DDSURFACEDESC desc;
    desc.dwSize = kSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<std::uint32_t>(width);
    desc.dwHeight = static_cast<std::uint32_t>(height);
    IDirectDrawSurface* surface = nullptr;
    if (directDraw.CreateSurface(&desc, &surface, nullptr) != DD_OK)
        throw std::runtime_error("no surface");
    return surface;
}

// The ship's surface as the sprite makes it: the loaded bitmap copied in through the GDI.
void BM_DrawKeyed_Ours(benchmark::State& state) {
    IDirectDraw* directDraw = nullptr;
    DirectDrawCreate(nullptr, &directDraw, nullptr);
    IDirectDrawSurface* page = MakeSurface(*directDraw, kPageWidth, kPageHeight);
    IDirectDrawSurface* ship = MakeSurface(*directDraw, kShipWidth, kShipHeight);
    TBitmap bitmap;
    bitmap.LoadFromFile(gShipPath);
    HDC dc = nullptr;
    // The DC is held only for the copy. DirectDraw keeps a surface locked while its DC is out, so
    // it has to go back before the ship can be a blit source.
    ship->GetDC(&dc);
    BitBlt(dc, 0, 0, kShipWidth, kShipHeight, bitmap.Canvas()->Handle(), 0, 0, SRCCOPY);
    ship->ReleaseDC(dc);
    // The key is a range with both ends included; 0 to 0 makes index 0 alone transparent.
    const DDCOLORKEY key{0, 0};
    ship->SetColorKey(DDCKEY_SRCBLT, &key);

    for (auto _ : state) {
        // The null rectangle takes the whole ship. The page is not cleared between passes, so each
        // one stores the same bytes in the same place and costs the same work.
        if (page->BltFast(kShipX, kShipY, ship, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) !=
            DD_OK) {
            state.SkipWithError("BltFast failed");
            break;
        }
        // Makes the compiler treat the page's pixels as read, so the drawing cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    ship->Release();
    page->Release();
    directDraw->Release();
}

void BM_DrawKeyed_Sdl(benchmark::State& state) {
    SDL_Surface* ship = SDL_LoadBMP(gShipPath.c_str());
    SDL_Surface* page =
        SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, 8, SDL_PIXELFORMAT_INDEX8);
    if (ship == nullptr || page == nullptr || ship->format->palette == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const SDL_Palette* colours = ship->format->palette;
    SDL_SetPaletteColors(page->format->palette, colours->colors, 0, colours->ncolors);
    // Without SDL_RLEACCEL the ship stays plain pixels, so SDL tests the key while drawing instead
    // of replaying run lengths encoded beforehand.
    SDL_SetColorKey(ship, SDL_TRUE, 0);
    SDL_Rect at{kShipX, kShipY, kShipWidth, kShipHeight};

    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so each
        // pass hands it a fresh copy.
        SDL_Rect where = at;
        if (SDL_BlitSurface(ship, nullptr, page, &where) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(page);
    SDL_FreeSurface(ship);
}

// The function names double as the keys main gives to PrintRatio; after a rename in one place
// only, the ratio line silently disappears.
BENCHMARK(BM_LoadShip_Ours);
BENCHMARK(BM_LoadShip_Sdl);
BENCHMARK(BM_DrawKeyed_Ours);
BENCHMARK(BM_DrawKeyed_Sdl);

// The console report, remembering each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means and runs that failed are left out. If a name comes up again,
        // the later time replaces the earlier.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints nothing when either benchmark was filtered out or failed, or when our time is zero,
    // which would divide by zero. With 2 for ours and 5 for the peer it prints 2.5, so above 1
    // means ours is faster. Both times must be in the same unit, as they are while all four
    // benchmarks keep the default.
    void PrintRatio(const std::string& name, const std::string& ours,
                    const std::string& peer) const {
        const auto o = times_.find(ours);
        const auto p = times_.find(peer);
        if (o == times_.end() || p == times_.end() || o->second <= 0) return;
        std::cout << "ratio " << name << " " << p->second / o->second << "\n";
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zenk-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    gShipPath = (folder / "ship.bmp").string();
    // Has to come before the benchmarks run, since all four open this file.
    pictures::WriteFileBytes(gShipPath, ShipFile());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("load_ship", "BM_LoadShip_Ours", "BM_LoadShip_Sdl");
    reporter.PrintRatio("draw_keyed", "BM_DrawKeyed_Ours", "BM_DrawKeyed_Sdl");
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
