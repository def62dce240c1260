// SPDX-License-Identifier: Zlib
#include "game/uSalvek1.h"

#include "game/DataFiles.h"
#include "platform/Gdi.h"
#include "platform/Jpeg.h"
#include "platform/SysUtils.h"
#include "platform/System.h"

namespace zenk {

TForm1* Form1 = nullptr;

namespace {

constexpr std::int32_t kScreenWidth = 640;
constexpr std::int32_t kScreenHeight = 480;
constexpr std::uint32_t kFrameInterval = 30;  // ms between the starts of two frames
constexpr std::int32_t kScrollSpeed = 5;
constexpr std::int32_t kShipMaxSpeed = 10;
constexpr std::int32_t kShipStep = 2;
constexpr std::int32_t kShipStartX = 288;
constexpr std::int32_t kShipStartY = 240;

TFormDescription Stored(TForm1* form) {
    TFormDescription d;
    d.BorderStyle = TBorderStyle::bsNone;
    d.BorderIcons = 0;
    d.FormStyle = TFormStyle::fsStayOnTop;
    d.Caption = "Zenk";
    d.Left = 221;
    d.Top = 157;
    d.ClientWidth = 688;
    d.ClientHeight = 453;
    d.OnCreate = TNotifyEvent::Bind<&TForm1::FormCreate>(form);
    d.OnActivate = TNotifyEvent::Bind<&TForm1::FormActivate>(form);
    d.OnDestroy = TNotifyEvent::Bind<&TForm1::FormDestroy>(form);
    return d;
}

// The data files lie next to the executable, whatever the working directory.
std::string ProgramFile(const char* name) { return ExtractFilePath(ParamStr(0)) + name; }

}  // namespace

TForm1::TForm1() : TForm(Stored(this)) {}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject*) {
    FStopWatch = std::make_unique<TKsStopWatch>();
    SetCursor(crNone);
    SetColor(clBlack);
    FScrollOffset = 0;
    FLastTick = 0;
    FSprites = std::make_unique<TKsSpriteManager>();
}

void TForm1::FormActivate(TObject*) {
    // A form whose creation failed (no performance counter, say) has no sprite set to hold
    // the ship: end the activation with an error before taking the screen, rather than leave
    // the user a black one or use what is missing.
    if (!FSprites) throw Exception("The game form was not created completely");
    if (FDirectDraw == nullptr) InitDirectDraw();
    if (!FBackgroundBitmap) LoadBackground();

    auto ship = std::make_unique<TKsSprite>(FDirectDraw);
    ship->LoadFromFile(ProgramFile(kShipFile));
    ship->SetColorKey(0);
    ship->SetOnMove(TKsSpriteEvent::Bind<&TForm1::ShipMove>(this));
    ship->SetOnLeave(TKsSpriteEvent::Bind<&TForm1::ShipLeave>(this));
    ship->SetMaxSpeedX(kShipMaxSpeed);
    ship->SetMaxSpeedY(kShipMaxSpeed);
    ship->SetX(kShipStartX);
    ship->SetY(kShipStartY);
    // The manager owns what it accepts; a fresh sprite names no manager, so it always does.
    FSprites->Add(ship.release());

    DrawFrame();
    Application->SetOnIdle(TIdleEvent::Bind<&TForm1::AppIdle>(this));
    FScrollSpeed = kScrollSpeed;
}

void TForm1::InitDirectDraw() {
    DirectDrawCreate(nullptr, &FDirectDraw, nullptr);
    // Without a display nothing below can be made; the surfaces stay null and unused.
    if (FDirectDraw == nullptr) return;
    FDirectDraw->SetCooperativeLevel(Handle(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    FDirectDraw->SetDisplayMode(kScreenWidth, kScreenHeight, 8);

    FSurfaceDesc = FlippingPrimaryDesc();
    FDirectDraw->CreateSurface(&FSurfaceDesc, &FPrimary, nullptr);

    FBackBufferCaps.dwCaps = DDSCAPS_BACKBUFFER;
    if (FPrimary != nullptr) FPrimary->GetAttachedSurface(&FBackBufferCaps, &FBackBuffer);

    // The back-buffer count stays 1 from the primary; the flags no longer name it.
    FSurfaceDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    FSurfaceDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    FSurfaceDesc.dwHeight = kScreenHeight;
    FSurfaceDesc.dwWidth = kScreenWidth;
    FDirectDraw->CreateSurface(&FSurfaceDesc, &FBackground, nullptr);
}

void TForm1::LoadBackground() {
    {
        TJPEGImage jpeg;
        jpeg.SetPerformance(TJPEGPerformance::jpBestQuality);
        jpeg.SetProgressiveDisplay(false);
        jpeg.LoadFromFile(ProgramFile(kBackgroundFile));
        FBackgroundBitmap = std::make_unique<TBitmap>();
        FBackgroundBitmap->SetWidth(kScreenWidth);
        FBackgroundBitmap->SetHeight(kScreenHeight);
        FBackgroundBitmap->Canvas()->Draw(0, 0, jpeg);
    }
    if (FBackground == nullptr) return;
    HDC dc = nullptr;
    FBackground->GetDC(&dc);
    BitBlt(dc, 0, 0, kScreenWidth, kScreenHeight, FBackgroundBitmap->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    FBackground->ReleaseDC(dc);
}

void TForm1::FormDestroy(TObject*) {
    FSprites.reset();
    if (FPrimary != nullptr) FPrimary->Release();
    FPrimary = nullptr;
    FBackBuffer = nullptr;
    if (FBackground != nullptr) FBackground->Release();
    FBackground = nullptr;
    if (FDirectDraw != nullptr) FDirectDraw->Release();
    FDirectDraw = nullptr;
    FBackgroundBitmap.reset();
    FStopWatch.reset();
}

void TForm1::AppIdle(TObject*, bool& Done) {
    Done = false;
    const std::uint32_t now = timeGetTime();
    // Unsigned subtraction: a wrap of the clock between two frames still gives the distance.
    if (now - FLastTick < kFrameInterval) return;
    FLastTick = now;
    FlipPages();
    FSprites->MoveAll();
    FScrollOffset += FScrollSpeed;
    if (FScrollOffset < 0) FScrollOffset += kScreenHeight;
    FScrollOffset %= kScreenHeight;
    DrawFrame();
}

void TForm1::FlipPages() {
    if (FPrimary == nullptr) return;
    if (FPrimary->Flip(nullptr, DDFLIP_WAIT) == DDERR_SURFACELOST) {
        MessageBeep(0);
        FPrimary->Restore();
    }
}

void TForm1::DrawFrame() {
    if (FBackBuffer == nullptr) return;
    const std::int32_t s = FScrollOffset;
    const TRect bottom{0, kScreenHeight - s, kScreenWidth, kScreenHeight};
    FBackBuffer->BltFast(0, 0, FBackground, &bottom, DDBLTFAST_WAIT);
    const TRect top{0, 0, kScreenWidth, kScreenHeight - s};
    FBackBuffer->BltFast(0, s, FBackground, &top, DDBLTFAST_WAIT);
    FSprites->DrawAll(FBackBuffer);
}

void TForm1::ShipMove(TKsSprite* Sender) {
    auto pressed = [](std::int32_t key) { return GetAsyncKeyState(key) != 0; };
    if (pressed(VK_LEFT)) {
        Sender->SetSpeedX(Sender->SpeedX() - kShipStep);
    } else if (pressed(VK_RIGHT)) {
        Sender->SetSpeedX(Sender->SpeedX() + kShipStep);
    } else if (pressed(VK_UP)) {
        Sender->SetSpeedY(Sender->SpeedY() - kShipStep);
    } else if (pressed(VK_DOWN)) {
        Sender->SetSpeedY(Sender->SpeedY() + kShipStep);
    } else if (pressed(VK_ESCAPE)) {
        Close();
    }
}

void TForm1::ShipLeave(TKsSprite* Sender) { Sender->ClampToBounds(Sender->BoundsRect()); }

}  // namespace zenk
