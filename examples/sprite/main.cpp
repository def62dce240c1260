// A ship that drifts across the screen and bounces off its edges: the sprite engine alone.
#include <utility>

#include "platform/host/SdlHost.h"
#include "sprites/KsSprites.h"

using namespace zenk;

int main(int argc, char** argv) {
    SdlHost host;  // throws SdlHost::NoDisplay without a desktop
    const WindowHandle window = host.CreateWindow({"Sprite", 0, 0, 640, 480, true, true, false});
    IDirectDraw* display = nullptr;
    DirectDrawCreate(nullptr, &display, nullptr);
    display->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    display->SetDisplayMode(640, 480, 8);
    const DDSURFACEDESC desc = FlippingPrimaryDesc();
    IDirectDrawSurface *screen = nullptr, *page = nullptr;
    display->CreateSurface(&desc, &screen, nullptr);
    const DDSCAPS back{DDSCAPS_BACKBUFFER};
    screen->GetAttachedSurface(&back, &page);
    {
        TKsSpriteManager sprites;  // owns the ship from Add on
        auto* ship = new TKsSprite(display);
        ship->LoadFromFile(argc > 1 ? argv[1] : "Ladja.bmp");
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
        sprites.Add(ship);
        for (std::uint32_t next = host.Milliseconds(); next < 10'000;) {  // ten seconds
            if (host.Milliseconds() < next) continue;
            next += 16;
            page->BltFast(0, 0, page, nullptr, DDBLTFAST_WAIT);  // keep the trail
            sprites.MoveAll();
            sprites.DrawAll(page);
            screen->Flip(nullptr, DDFLIP_WAIT);
        }
    }
    screen->Release();
    display->Release();
}
