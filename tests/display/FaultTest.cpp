// SPDX-License-Identifier: Zlib
// Faults of the display: a host that refuses the window, full screen or a surface. The refused
// object stays missing, nothing uses it, and the game goes on showing what it still can, then
// gives everything back.

#include <functional>

#include "display/DirectDraw.h"
#include "display/Palette.h"
#include "display/Ref.h"
#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "platform/Forms.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"

namespace zenk::testing {
namespace {

using SurfaceRefusalTest = DisplayTest;

TEST_F(SurfaceRefusalTest, ARefusedRequestMakesNoSurfaceAndTheNextOneIsMadeAgain) {
    host.FailSurfaceRequest(host.SurfaceRequests() + 2);
    const DDSURFACEDESC desc = OffscreenDesc(64, 48);
    Ref<IDirectDrawSurface> made[3];
    const HRESULT results[3] = {directDraw->CreateSurface(&desc, made[0].Put(), nullptr),
                                directDraw->CreateSurface(&desc, made[1].Put(), nullptr),
                                directDraw->CreateSurface(&desc, made[2].Put(), nullptr)};
    EXPECT_EQ(results[0], DD_OK);
    EXPECT_EQ(results[1], DDERR_OUTOFMEMORY);
    EXPECT_FALSE(made[1]);
    EXPECT_EQ(results[2], DD_OK);
}

TEST_F(SurfaceRefusalTest, ARefusedPrimaryLeavesTheScreenTakenAndNoChain) {
    host.SetSurfaceFails(true);
    const DDSURFACEDESC desc = FlippingPrimaryDesc();
    Ref<IDirectDrawSurface> primary;
    EXPECT_EQ(directDraw->CreateSurface(&desc, primary.Put(), nullptr), DDERR_OUTOFMEMORY);
    EXPECT_FALSE(primary);
    EXPECT_TRUE(host.FullScreen());
}

// What the screen still shows with the fault in place.
enum class Shows {
    Nothing,              // no page is ever presented
    ShipOnBlack,          // no background: the ship over the back buffer's first black
    ScrollingBackground,  // no ship: the background moving down five rows a frame
};

struct Fault {
    const char* name;
    std::function<void(HeadlessHost&)> inject;
    Shows shows;
    bool primaryMade;
    bool backgroundMade;
    friend void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }
};

class GameFaultTest : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        WriteGameFiles(dir.Path());
        host.SetMillisecondsStep(1);
    }

    // Runs the game until four pages were shown or, when none come, for a while; notes which
    // display objects the form held and keeps the background surface's pixels.
    void Run() {
        int turns = 0;
        host.SetPollHook([&] {
            if (Form1 != nullptr && Form1->DirectDraw() != nullptr) {
                primaryMade = primaryMade || Form1->Primary() != nullptr;
                backgroundMade = backgroundMade || Form1->Background() != nullptr;
                if (background.empty() && Form1->Background() != nullptr) {
                    const IDirectDrawSurface* surface = Form1->Background();
                    background.assign(surface->Bits(), surface->Bits() + 640 * 480);
                }
            }
            if (host.Presents() >= 4 || ++turns == 1000) Application->Terminate();
        });
        Salvek1();
    }

    void ExpectScrolledBy(const HeadlessHost::CapturedPage& page, int offset) const {
        for (int y = 0; y < 480; ++y) {
            const int row = (y - offset + 480) % 480;
            for (int x = 0; x < 640; x += 3)
                ASSERT_EQ(page.At(x, y), background[row * 640 + x])
                    << "offset " << offset << " at " << x << "," << y;
        }
    }

    static void ExpectShipOnBlack(const HeadlessHost::CapturedPage& page) {
        EXPECT_NE(page.At(290, 242), kPaletteBlack) << "the ship at its start";
        EXPECT_EQ(page.At(320, 264), kPaletteBlack) << "the ship's transparent hole";
        EXPECT_EQ(page.At(10, 10), kPaletteBlack);
        EXPECT_EQ(page.At(639, 479), kPaletteBlack);
    }

    TempDir dir;
    HeadlessHost host{dir.File("Salvek1")};
    bool primaryMade = false;
    bool backgroundMade = false;
    std::vector<std::uint8_t> background;
};

TEST_P(GameFaultTest, TheMissingObjectStaysUnusedAndTheRestIsShown) {
    const Fault& fault = GetParam();
    fault.inject(host);
    Run();

    EXPECT_TRUE(host.ErrorBoxes().empty()) << "the game shows no messages of its own";
    EXPECT_EQ(primaryMade, fault.primaryMade);
    EXPECT_EQ(backgroundMade, fault.backgroundMade);
    EXPECT_FALSE(host.FullScreen()) << "the display is given back";
    EXPECT_FALSE(host.WindowOpen());
    switch (fault.shows) {
        case Shows::Nothing:
            EXPECT_EQ(host.Presents(), 0);
            break;
        case Shows::ShipOnBlack:
            ASSERT_EQ(host.Pages().size(), 4u);
            for (const auto& page : host.Pages()) ExpectShipOnBlack(page);
            break;
        case Shows::ScrollingBackground:
            ASSERT_EQ(host.Pages().size(), 4u);
            ASSERT_FALSE(background.empty());
            // The whole page, the ship's place included: nothing is drawn over the picture.
            for (int k = 0; k < 4; ++k) ExpectScrolledBy(host.Pages()[k], 5 * k);
            break;
    }
}

// The game asks for its surfaces in this order: the primary with its back buffer, the
// background, the ship.
INSTANTIATE_TEST_SUITE_P(
    Display, GameFaultTest,
    ::testing::Values(Fault{"NoWindow", [](HeadlessHost& h) { h.SetWindowFails(true); },
                            Shows::Nothing, false, true},
                      Fault{"NoFullScreen", [](HeadlessHost& h) { h.SetFullScreenFails(true); },
                            Shows::Nothing, false, true},
                      Fault{"NoPrimary", [](HeadlessHost& h) { h.FailSurfaceRequest(1); },
                            Shows::Nothing, false, true},
                      Fault{"NoBackground", [](HeadlessHost& h) { h.FailSurfaceRequest(2); },
                            Shows::ShipOnBlack, true, false},
                      Fault{"NoShipSurface", [](HeadlessHost& h) { h.FailSurfaceRequest(3); },
                            Shows::ScrollingBackground, true, true},
                      Fault{"NoSurfaceAtAll", [](HeadlessHost& h) { h.SetSurfaceFails(true); },
                            Shows::Nothing, false, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zenk::testing
