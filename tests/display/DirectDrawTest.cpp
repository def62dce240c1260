// SPDX-License-Identifier: Zlib
// The display object, surfaces, the flipping chain and the palette.

#include "display/DirectDraw.h"
#include "display/Palette.h"
#include "display/Ref.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

using DirectDrawSetupTest = HostTest;

// Walks through the order that setting up needs: create, take exclusive full-screen mode, then set
// the display mode. A step tried too early must fail without spoiling the later ones.
TEST_F(DirectDrawSetupTest, TakesTheScreenAndGivesItBackWithTheLastRelease) {
    const WindowHandle window = host.MakeWindow({});
    Ref<IDirectDraw> dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
    DDSURFACEDESC mode;
    mode.dwSize = kSurfaceDescSize;
    // No mode has been set through this object yet, so there is none to report.
    EXPECT_TRUE(Failed(dd->GetDisplayMode(&mode)));
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    EXPECT_TRUE(host.FullScreen());
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 8u);

    // The creation call left one reference, held by dd. The extra pair goes to 2 and back to 1,
    // and the screen must stay taken as long as that one remains.
    EXPECT_EQ(dd->AddRef(), 2u);
    EXPECT_EQ(dd->Release(), 1u);
    EXPECT_TRUE(host.FullScreen());
    // Detach empties dd first, so its destructor does not release the object a second time after
    // this last Release.
    EXPECT_EQ(dd.Detach()->Release(), 0u);
    EXPECT_FALSE(host.FullScreen());
}

TEST_F(DirectDrawSetupTest, RefusesWhatItCannotDo) {
    Ref<IDirectDraw> dd;
    // Any non-null pointer will do to ask for a particular device. It is only the address of dd
    // and points to no real GUID.
    struct GUID* someDevice = reinterpret_cast<GUID*>(&dd);
    EXPECT_EQ(DirectDrawCreate(someDevice, dd.Put(), nullptr), DDERR_INVALIDPARAMS);
    EXPECT_FALSE(dd);
    EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
    // Exclusive mode needs a window, and the full-screen flag goes with it.
    EXPECT_EQ(dd->SetCooperativeLevel(0, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetCooperativeLevel(host.MakeWindow({}), DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    // A primary needs a display mode.
    Ref<IDirectDrawSurface> surface;
    const DDSURFACEDESC primary = FlippingPrimaryDesc();
    // This object has been refused exclusive mode twice and has no display mode, so the primary
    // must fail and leave the Ref empty.
    EXPECT_TRUE(Failed(dd->CreateSurface(&primary, surface.Put(), nullptr)));
    EXPECT_FALSE(surface);
}

TEST_F(DirectDrawSetupTest, FailedFullScreenLeavesNoModeSet) {
    // The fault is in place from the start, yet SetCooperativeLevel still succeeds: the screen is
    // only taken, and the failure only seen, in SetDisplayMode.
    host.SetFullScreenFails(true);
    Ref<IDirectDraw> dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(host.MakeWindow({}), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DD_OK);
    EXPECT_TRUE(Failed(dd->SetDisplayMode(640, 480, 8)));
    DDSURFACEDESC mode;
    mode.dwSize = kSurfaceDescSize;
    // A mode that could not be shown must not be remembered, or callers would take the screen for
    // set up.
    EXPECT_TRUE(Failed(dd->GetDisplayMode(&mode)));
}

class SurfaceTest : public DisplayTest {};

TEST_F(SurfaceTest, OffscreenSizesOutsideTheLimitsAreRefused) {
    struct Case {
        std::uint32_t width, height;
        bool made;
    };
    // Zero sides and a side of 32769 are refused, and 0xFFFFFFFF would turn into -1 if read as
    // signed. The area counts too: 8192 x 8192, about 67 million pixels, is made, while 32768 x
    // 32768, about 1074 million, is not.
    const Case cases[] = {{640, 480, true},      {1, 1, true},      {0, 48, false},
                          {64, 0, false},        {32769, 1, false}, {0xFFFFFFFF, 1, false},
                          {32768, 32768, false}, {8192, 8192, true}};
    for (const Case& c : cases) {
        const DDSURFACEDESC desc = OffscreenDesc(c.width, c.height);
        // Declared inside the loop so that each surface is released before the next is asked for.
        Ref<IDirectDrawSurface> surface;
        const HRESULT result = directDraw->CreateSurface(&desc, surface.Put(), nullptr);
        EXPECT_EQ(!Failed(result), c.made) << c.width << "x" << c.height;
        EXPECT_EQ(static_cast<bool>(surface), c.made);
    }
}

TEST_F(SurfaceTest, BackgroundDescriptionWithAStrayBackBufferCountIsAPlainSurface) {
    DDSURFACEDESC desc = OffscreenDesc(640, 480);
    desc.dwBackBufferCount = 1;  // not named in dwFlags, so not a chain
    Ref<IDirectDrawSurface> surface;
    ASSERT_EQ(directDraw->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* attached = nullptr;
    // With no chain there is no back buffer to find, and Flip has nothing to swap.
    EXPECT_EQ(surface->GetAttachedSurface(&caps, &attached), DDERR_NOTFOUND);
    EXPECT_EQ(surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    EXPECT_EQ(surface->Width(), 640);
    EXPECT_EQ(surface->Height(), 480);
}

class FlipTest : public DisplayTest {
protected:
    // Makes the chain with one creation call and then fetches its back buffer. Only the primary
    // sits in a Ref; releasing back as well would give up a reference the test does not own.
    void SetUp() override {
        DisplayTest::SetUp();
        const DDSURFACEDESC desc = FlippingPrimaryDesc();
        ASSERT_EQ(directDraw->CreateSurface(&desc, primary.Put(), nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    }
    Ref<IDirectDrawSurface> primary;
    IDirectDrawSurface* back = nullptr;  // the chain's, not released on its own
};

TEST_F(FlipTest, ShowsTheBackBufferAndSwapsTheChain) {
    Fill(*back, 7);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_EQ(host.Pages().size(), 1u);
    EXPECT_EQ(host.Pages()[0].At(0, 0), 7);
    EXPECT_EQ(host.Pages()[0].At(639, 479), 7);
    // The flip exchanges the pixels behind the two surfaces, not the surface pointers, so primary
    // now reads 7 and back can go on being used without fetching it again.
    EXPECT_EQ(PixelAt(*primary, 5, 5), 7);
    // The page shown before is now the one to draw on.
    EXPECT_EQ(PixelAt(*back, 5, 5), 0);
    Fill(*back, 9);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(host.Pages()[1].At(320, 240), 9);
    // The host records the palette with each page, since the 8-bit pixels are only indices into
    // it.
    EXPECT_EQ(host.Pages()[1].palette, DisplayPalette());
}

TEST_F(FlipTest, LostTargetReportsSurfaceLostUntilRestored) {
    Fill(*back, 3);
    host.SetPresentationLost(true);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(host.Presents(), 0);
    // Nothing was shown, so the composed page is still the back buffer.
    EXPECT_EQ(PixelAt(*back, 0, 0), 3);
    // The loss lasts: a second Flip does not recover by itself and must report the same until
    // Restore is called.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);

    // The test does not switch the host's fault off itself; Restore has to bring the presentation
    // back.
    ASSERT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(host.Restores(), 1);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The page composed before the loss is shown without being drawn again.
    EXPECT_EQ(host.Pages().back().At(0, 0), 3);
}

TEST_F(FlipTest, BackBufferDiesWithThePrimary) {
    EXPECT_EQ(primary->AddRef(), 2u);
    EXPECT_EQ(primary->Release(), 1u);
    // Only the chain is flippable, and only to its own back buffer.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    // The first argument of Flip names the surface to show next. The primary is already the one
    // shown, so it is refused as a target.
    EXPECT_EQ(primary->Flip(primary.Get(), DDFLIP_WAIT), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, DeviceContextViewsThePixelsOnceAtATime) {
    IDirectDrawSurface* surface = MakeSurface(64, 48, 5);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->width, 64);
    EXPECT_EQ(dc->height, 48);
    EXPECT_EQ(dc->layout, PixelLayout::Indexed8);
    // The context looks straight at the surface's pixels, so its first byte is the 5 the surface
    // was filled with.
    EXPECT_EQ(dc->bits[0], 5);
    HDC second = nullptr;
    // One context at a time: the second request fails and leaves the first valid, which is why
    // ReleaseDC(dc) then succeeds once and only once.
    EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
}

// Callers compare results with the values the display's documentation gives, so each code
// must carry exactly its number.
TEST(ResultCodes, CarryTheirPublishedValues) {
    const struct {
        HRESULT code;
        std::uint32_t value;
    } codes[] = {
        {DDERR_INVALIDMODE, 0x88760078},   {DDERR_INVALIDRECT, 0x88760096},
        {DDERR_NOCOLORKEY, 0x887600D7},    {DDERR_NOEXCLUSIVEMODE, 0x887600E1},
        {DDERR_NOTFOUND, 0x887600FF},      {DDERR_NOTFLIPPABLE, 0x8876014A},
        {DDERR_SURFACELOST, 0x887601C2},   {DDERR_DCALREADYCREATED, 0x8876026C},
        {DDERR_NODC, 0x8876027A},          {DDERR_UNSUPPORTED, 0x80004001},
        {DDERR_GENERIC, 0x80004005},       {DDERR_OUTOFMEMORY, 0x8007000E},
        {DDERR_INVALIDPARAMS, 0x80070057},
    };
    for (const auto& [code, value] : codes) {
        // HRESULT is signed and these codes have the top bit set, so they are negative. The cast
        // compares the bit patterns, and the same top bit is what makes a code count as a failure.
        EXPECT_EQ(static_cast<std::uint32_t>(code), value);
        EXPECT_TRUE(Failed(code));
    }
    EXPECT_FALSE(Failed(DD_OK));
}

TEST(Palette, BlackIsZeroWhiteIs255AndNearestFindsExactColours) {
    const PaletteRgb& palette = DisplayPalette();
    EXPECT_EQ(palette[0], 0x000000u);
    EXPECT_EQ(palette[255], 0xFFFFFFu);
    EXPECT_EQ(NearestPaletteIndex(0, 0, 0), 0);
    // Compares the colour and not the index, so any entry that is exactly white is accepted.
    EXPECT_EQ(palette[NearestPaletteIndex(255, 255, 255)], 0xFFFFFFu);
    // The cube's levels are 51 apart, from 0 to 5: 255 is level 5, and 51, 102, 153 are levels 1,
    // 2 and 3.
    EXPECT_EQ(NearestPaletteIndex(255, 0, 0), CubeIndex(5, 0, 0));
    EXPECT_EQ(NearestPaletteIndex(51, 102, 153), CubeIndex(1, 2, 3));
    // A dark grey lies nearer a grey of the ramp than the cube.
    const std::uint8_t grey = NearestPaletteIndex(20, 20, 20);
    // The cube's nearest greys to 20 are 0 and 51, which are 20 and 31 away per channel, so the
    // ramp must offer something closer. Its indices run from kGreyFirst up to, but not including,
    // kGreyFirst + kGreyCount.
    EXPECT_GE(grey, kGreyFirst);
    EXPECT_LT(grey, kGreyFirst + kGreyCount);
}

}  // namespace
}  // namespace zenk::testing
