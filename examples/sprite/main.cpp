// SPDX-License-Identifier: Zlib
// A ship that drifts across the screen and bounces off its edges: the sprite engine alone. Its
// picture lies beside its executable (the build copies the engine's there), as the game's do.
#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <thread>
#include <utility>

#include "display/Ref.h"
#include "host/sdl/SdlHost.h"
#include "platform/System.h"
#include "sprites/KsSprites.h"

using namespace zenk;

int main(int argc, char** argv) try {
    SdlHost host;              // throws SdlHost::NoDisplay without a desktop
    Ref<IDirectDraw> display;  // each Ref releases its object once, when main ends
    DirectDrawCreate(nullptr, display.Put(), nullptr);
    TKsSpriteManager sprites;  // owns the ship from Add on; goes before the display
    auto* ship = new TKsSprite(display.Get());
    sprites.Add(ship);  // before loading, so that a picture that fails to load leaks nothing
    // Before the screen is taken, so that a missing picture is said on a desktop left as it was.
    ship->LoadFromFile(argc > 1 ? argv[1] : ExtractFilePath(ParamStr(0)) + "Ladja.bmp");
    const WindowHandle window = host.MakeWindow({"Sprite", 0, 0, 640, 480, true, true, false});
    display->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    display->SetDisplayMode(640, 480, 8);
    const DDSURFACEDESC desc = FlippingPrimaryDesc();
    Ref<IDirectDrawSurface> screen;
    display->CreateSurface(&desc, screen.Put(), nullptr);
    IDirectDrawSurface* page = nullptr;  // the chain's back buffer: never released on its own
    const DDSCAPS back{DDSCAPS_BACKBUFFER};
    screen->GetAttachedSurface(&back, &page);

    ship->SetColorKey(0);
    ship->SetMaxSpeedX(6);
    ship->SetMaxSpeedY(6);
    ship->SetSpeedX(6);
    ship->SetSpeedY(4);
    auto bounce = [](TKsSprite* s) {  // back inside, speed reversed on the axes it crossed
        const std::pair speed{s->SpeedX(), s->SpeedY()};
        s->ClampToBounds(s->BoundsRect());
        s->SetSpeedX(s->SpeedX() == 0 ? -speed.first : speed.first);
        s->SetSpeedY(s->SpeedY() == 0 ? -speed.second : speed.second);
    };
    ship->SetOnLeave(TKsSpriteEvent::Bind(&bounce));
    const DDSURFACEDESC plain = OffscreenDesc(640, 480);  // a new surface is all 0: black
    Ref<IDirectDrawSurface> backdrop;
    display->CreateSurface(&plain, backdrop.Put(), nullptr);
    for (const std::uint32_t start = host.Milliseconds();
         host.Milliseconds() - start < 10'000;) {  // ten seconds at about 60 frames a second
        page->BltFast(0, 0, backdrop.Get(), nullptr, DDBLTFAST_WAIT);
        sprites.MoveAll();
        sprites.DrawAll(page);
        screen->Flip(nullptr, DDFLIP_WAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
} catch (const std::exception& error) {  // no display, or a picture that does not load
    std::cerr << error.what() << '\n';
    return 1;
}
