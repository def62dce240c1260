// SPDX-License-Identifier: Zlib
// The blitter against its limit and against SDL: a whole 640 x 480 page copied opaque, the
// game's ship drawn colour-keyed (without and with SDL's run-length acceleration), ten thousand
// ships at scattered positions, and how the sprite manager's frame scales from 10 to 10,000
// sprites. Both sides draw onto a 640 x 480 8-bit page in the display palette, starting from
// the same noise; before the timing, each pair's pages must come out byte for byte alike.

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Blit.h"
#include "display/Ref.h"
#include "game/DataFiles.h"
#include "sprites/KsSprites.h"

namespace zenk::bench {
namespace {

constexpr std::int32_t kShipX = 288;
constexpr std::int32_t kShipY = 216;
constexpr std::int32_t kManyShips = 10'000;

Display* gDisplay = nullptr;

constexpr unsigned kPictureSeed = 1;
constexpr unsigned kBackdropSeed = 2;

Ref<IDirectDrawSurface> FullPicture() {
    Ref<IDirectDrawSurface> picture = gDisplay->MakeSurface(kPageWidth, kPageHeight);
    Fill(*picture, Noise(kPictureSeed));
    return picture;
}

// SDL's page, starting as the back buffer does in the checks.
SDL_Surface* SdlPage() { return SdlIndexed(Noise(kBackdropSeed), kPageWidth, kPageHeight); }

SDL_Surface* SdlShip(bool runLengths) {
    const Ref<IDirectDrawSurface> ship = gDisplay->KeyedShip();
    SDL_Surface* copy = SdlCopy(*ship);
    SDL_SetColorKey(copy, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(copy, runLengths ? 1 : 0);
    return copy;
}

void Blit(benchmark::State& state, SDL_Surface* from, SDL_Surface* to, SDL_Point at) {
    SDL_Rect where{at.x, at.y, 0, 0};
    if (SDL_BlitSurface(from, nullptr, to, &where) != 0) state.SkipWithError(SDL_GetError());
}

// --- what each side leaves, for the checks ---

// The back buffer after `draw` on the backdrop.
std::vector<std::uint8_t> OurPageAfter(const std::function<void(IDirectDrawSurface*)>& draw) {
    Fill(*gDisplay->BackBuffer(), Noise(kBackdropSeed));
    draw(gDisplay->BackBuffer());
    return Pixels(*gDisplay->BackBuffer());
}

// SDL's page after `draw` on the same backdrop.
std::vector<std::uint8_t> SdlPageAfter(const std::function<void(SDL_Surface*)>& draw) {
    SDL_Surface* page = SdlPage();
    draw(page);
    std::vector<std::uint8_t> pixels = Pixels(*page);
    SDL_FreeSurface(page);
    return pixels;
}

// The picture blitted whole onto SDL's page, keyed if it has a key.
std::vector<std::uint8_t> SdlPageWith(SDL_Surface* picture, SDL_Point at) {
    std::vector<std::uint8_t> pixels = SdlPageAfter([&](SDL_Surface* page) {
        SDL_Rect where{at.x, at.y, 0, 0};
        SDL_BlitSurface(picture, nullptr, page, &where);
    });
    SDL_FreeSurface(picture);
    return pixels;
}

// --- a whole page, opaque ---

HRESULT BltOpaque(IDirectDrawSurface* page, IDirectDrawSurface* picture) {
    return page->BltFast(0, 0, picture, nullptr, DDBLTFAST_WAIT);
}

// The opaque page's fastest copy: one memcpy, which needs both sides' rows contiguous.
bool CopyWhole(const IDirectDrawSurface& picture, std::uint8_t* to, std::int32_t toPitch) {
    if (picture.Pitch() != picture.Width() || toPitch != picture.Width()) return false;
    std::memcpy(to, picture.Bits(), static_cast<std::size_t>(picture.Width()) * picture.Height());
    return true;
}

void BM_Opaque_Ours(benchmark::State& state) {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        if (BltOpaque(page, picture.Get()) != DD_OK) state.SkipWithError("BltFast failed");
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

void BM_Opaque_Memcpy(benchmark::State& state) {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        if (!CopyWhole(*picture, page->Bits(), page->Pitch())) {
            state.SkipWithError("rows not contiguous");
            break;
        }
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

// A row at a time, as a copy between surfaces of other pitches would have to go.
void BM_Opaque_MemcpyRows(benchmark::State& state) {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kPageHeight; ++y)
            std::memcpy(page->Bits() + y * page->Pitch(), picture->Bits() + y * picture->Pitch(),
                        kPageWidth);
        benchmark::ClobberMemory();
    }
}

void BM_Opaque_Sdl(benchmark::State& state) {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    SDL_Surface* from = SdlCopy(*picture);
    SDL_Surface* page = SdlPage();
    for (auto _ : state) {
        Blit(state, from, page, {0, 0});
        benchmark::ClobberMemory();
    }
    Stamp(state);
    SDL_FreeSurface(page);
    SDL_FreeSurface(from);
}

std::vector<std::uint8_t> OurOpaquePage() {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    std::vector<std::uint8_t> pixels =
        OurPageAfter([&picture](IDirectDrawSurface* page) { BltOpaque(page, picture.Get()); });
    return pixels;
}

Outputs OpaqueVersusMemcpy() {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    std::vector<std::uint8_t> copied(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    if (!CopyWhole(*picture, copied.data(), kPageWidth)) copied.clear();
    return {OurOpaquePage(), copied};
}

Outputs OpaqueVersusSdl() {
    const Ref<IDirectDrawSurface> picture = FullPicture();
    SDL_Surface* from = SdlCopy(*picture);
    return {OurOpaquePage(), SdlPageWith(from, {0, 0})};
}

// --- the ship, keyed ---

HRESULT BltShip(IDirectDrawSurface* page, IDirectDrawSurface* ship) {
    return page->BltFast(kShipX, kShipY, ship, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
}

void BM_Keyed_Ours(benchmark::State& state) {
    const Ref<IDirectDrawSurface> ship = gDisplay->KeyedShip();
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        if (BltShip(page, ship.Get()) != DD_OK) state.SkipWithError("BltFast failed");
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

// Each of the keyed loop's paths on the ship's rows, without BltFast around it.
void BM_KeyedPath(benchmark::State& state) {
    const auto path = static_cast<CpuLevel>(state.range(0));
    if (!CpuLevelAvailable(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const Ref<IDirectDrawSurface> ship = gDisplay->KeyedShip();
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    const BlitRows rows{page->Bits() + kShipY * page->Pitch() + kShipX,
                        page->Pitch(),
                        ship->Bits(),
                        ship->Pitch(),
                        ship->Width(),
                        ship->Height()};
    for (auto _ : state) {
        BlitKeyed(rows, 0, 0, path);
        benchmark::ClobberMemory();
    }
}

void KeyedSdl(benchmark::State& state, bool runLengths) {
    SDL_Surface* ship = SdlShip(runLengths);
    SDL_Surface* page = SdlPage();
    for (auto _ : state) {
        Blit(state, ship, page, {kShipX, kShipY});
        benchmark::ClobberMemory();
    }
    Stamp(state);
    SDL_FreeSurface(page);
    SDL_FreeSurface(ship);
}

void BM_Keyed_Sdl(benchmark::State& state) { KeyedSdl(state, false); }
void BM_Keyed_SdlRle(benchmark::State& state) { KeyedSdl(state, true); }

Outputs KeyedVersusSdl(bool runLengths) {
    const Ref<IDirectDrawSurface> ship = gDisplay->KeyedShip();
    std::vector<std::uint8_t> ours =
        OurPageAfter([&ship](IDirectDrawSurface* page) { BltShip(page, ship.Get()); });
    return {ours, SdlPageWith(SdlShip(runLengths), {kShipX, kShipY})};
}

// --- many ships ---

// Whether every ship loads its own copy of the picture or all share the first one's, as a game
// showing many alike sprites would, and as SDL's side blits one surface.
enum class Pictures { Shared, Own };

// Sprites made as the game makes its ship: loaded from the file (or sharing the first one's
// picture), keyed on 0.
std::unique_ptr<TKsSpriteManager> ShipSprites(const std::vector<SDL_Point>& positions,
                                              Pictures pictures) {
    auto manager = std::make_unique<TKsSpriteManager>();
    for (const SDL_Point& p : positions) {
        auto* sprite = new TKsSprite(gDisplay->DirectDraw());
        if (pictures == Pictures::Shared && manager->Count() > 0) {
            sprite->SharePicture(*manager->Items(0));
        } else {
            sprite->LoadFromFile(DataFile(kShipFile));
            sprite->SetColorKey(0);
        }
        sprite->SetX(p.x);
        sprite->SetY(p.y);
        manager->Add(sprite);
    }
    return manager;
}

// Sends a sprite that left its bounds back the way it came.
struct Bouncer {
    void Leave(TKsSprite* sprite) const {
        const std::int32_t speedX = sprite->SpeedX();
        const std::int32_t speedY = sprite->SpeedY();
        sprite->ClampToBounds(sprite->BoundsRect());
        if (sprite->SpeedX() == 0) sprite->SetSpeedX(-speedX);
        if (sprite->SpeedY() == 0) sprite->SetSpeedY(-speedY);
    }
};

// Random speeds within 6 pixels a step, and bouncing off the page's edges.
std::unique_ptr<TKsSpriteManager> Bouncing(std::unique_ptr<TKsSpriteManager> ships) {
    static Bouncer bouncer;
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int32_t> speeds(-6, 6);
    for (std::int32_t i = 0; i < ships->Count(); ++i) {
        TKsSprite* ship = ships->Items(i);
        ship->SetMaxSpeedX(6);
        ship->SetMaxSpeedY(6);
        ship->SetSpeedX(speeds(random));
        ship->SetSpeedY(speeds(random));
        ship->SetOnLeave(TKsSpriteEvent::Bind<&Bouncer::Leave>(&bouncer));
    }
    return ships;
}

const std::vector<SDL_Point>& ManyPositions() {
    static const std::vector<SDL_Point> positions = ScatteredPositions(kManyShips, 64, 48);
    return positions;
}

// The sprite sets, made once before any benchmark runs, as a game makes its sprites when it
// starts. Made anew for each repetition, they would land in whatever holes the benchmarks
// before left in the heap, and the frames would measure those.
struct Fleets {
    Fleets()
        : still(ShipSprites(ManyPositions(), Pictures::Shared)),
          few(Bouncing(ShipSprites(ScatteredPositions(10, 64, 48), Pictures::Shared))),
          many(Bouncing(ShipSprites(ScatteredPositions(kManyShips, 64, 48), Pictures::Shared))),
          stillOwn(ShipSprites(ManyPositions(), Pictures::Own)),
          manyOwn(Bouncing(ShipSprites(ScatteredPositions(kManyShips, 64, 48), Pictures::Own))) {}

    std::unique_ptr<TKsSpriteManager> still;  // for DrawAll alone
    std::unique_ptr<TKsSpriteManager> few;    // for MoveAll and DrawAll
    std::unique_ptr<TKsSpriteManager> many;
    std::unique_ptr<TKsSpriteManager> stillOwn;
    std::unique_ptr<TKsSpriteManager> manyOwn;
};

Fleets* gFleets = nullptr;

void DrawAllOf(benchmark::State& state, TKsSpriteManager& ships) {
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        ships.DrawAll(page);
        benchmark::ClobberMemory();
    }
    Stamp(state);
}

void BM_Many_Ours(benchmark::State& state) { DrawAllOf(state, *gFleets->still); }
void BM_Many_OwnPictures(benchmark::State& state) { DrawAllOf(state, *gFleets->stillOwn); }

void BM_Many_SdlRle(benchmark::State& state) {
    SDL_Surface* ship = SdlShip(true);
    SDL_Surface* page = SdlPage();
    for (auto _ : state) {
        for (const SDL_Point& p : ManyPositions()) Blit(state, ship, page, p);
        benchmark::ClobberMemory();
    }
    Stamp(state);
    SDL_FreeSurface(page);
    SDL_FreeSurface(ship);
}

Outputs ManyVersusSdl() {
    SDL_Surface* ship = SdlShip(true);
    Outputs outputs{OurPageAfter([](IDirectDrawSurface* page) { gFleets->still->DrawAll(page); }),
                    SdlPageAfter([ship](SDL_Surface* page) {
                        for (const SDL_Point& p : ManyPositions()) {
                            SDL_Rect where{p.x, p.y, 0, 0};
                            SDL_BlitSurface(ship, nullptr, page, &where);
                        }
                    })};
    SDL_FreeSurface(ship);
    return outputs;
}

// What reading the ten thousand ships' own pictures costs alone: one load per cache line of as
// many separately allocated 64 x 48 buffers, the floor under BM_Many_OwnPictures, which a
// shared picture in the cache never pays.
void BM_Many_MemoryFloor(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> pictures(kManyShips,
                                                    std::vector<std::uint8_t>(64 * 48, 1));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const std::vector<std::uint8_t>& picture : pictures)
            for (std::size_t i = 0; i < picture.size(); i += 64) sum += picture[i];
        benchmark::DoNotOptimize(sum);
    }
}

// --- a frame's sprite work at two sizes ---

void Frames(benchmark::State& state, TKsSpriteManager& ships) {
    IDirectDrawSurface* page = gDisplay->BackBuffer();
    for (auto _ : state) {
        ships.MoveAll();
        ships.DrawAll(page);
        benchmark::ClobberMemory();
    }
    Stamp(state);
    state.SetItemsProcessed(state.iterations() * ships.Count());
}

void BM_Sprites(benchmark::State& state) {
    Frames(state, state.range(0) == kManyShips ? *gFleets->many : *gFleets->few);
}
void BM_Sprites_OwnPictures(benchmark::State& state) { Frames(state, *gFleets->manyOwn); }

BENCHMARK(BM_Opaque_Ours);
BENCHMARK(BM_Opaque_Memcpy);
BENCHMARK(BM_Opaque_MemcpyRows);
BENCHMARK(BM_Opaque_Sdl);
BENCHMARK(BM_Keyed_Ours);
BENCHMARK(BM_KeyedPath)->DenseRange(0, 3)->ArgName("path");
BENCHMARK(BM_Keyed_Sdl);
BENCHMARK(BM_Keyed_SdlRle);
BENCHMARK(BM_Many_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Many_OwnPictures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Many_SdlRle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Many_MemoryFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprites)->Arg(10)->Arg(kManyShips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprites_OwnPictures)->Arg(kManyShips)->Unit(benchmark::kMicrosecond);

// Per-sprite time at 10 over that at 10,000: 1 means the frame grows linearly.
Ratio SpritesLinear() {
    return {"sprites_linear",
            [](const RunTimes& times) {
                return times.PairedQuotient("BM_Sprites/10", "BM_Sprites/10000") * kManyShips / 10;
            },
            {}};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    zenk::HeadlessHost host;
    Display display;
    gDisplay = &display;
    Fleets fleets;
    gFleets = &fleets;
    StartSdlVideo();
    const int result = RunAndPrintRatios(
        argc, argv,
        {PeerOverOurs("opaque_vs_memcpy", "BM_Opaque_Ours", "BM_Opaque_Memcpy", OpaqueVersusMemcpy),
         PeerOverOurs("opaque_vs_sdl", "BM_Opaque_Ours", "BM_Opaque_Sdl", OpaqueVersusSdl),
         PeerOverOurs("keyed_vs_sdl", "BM_Keyed_Ours", "BM_Keyed_Sdl",
                      [] { return KeyedVersusSdl(false); }),
         PeerOverOurs("keyed_vs_sdl_rle", "BM_Keyed_Ours", "BM_Keyed_SdlRle",
                      [] { return KeyedVersusSdl(true); }),
         PeerOverOurs("many_vs_sdl", "BM_Many_Ours", "BM_Many_SdlRle", ManyVersusSdl),
         SpritesLinear()});
    SDL_Quit();
    return result;
}
