// SPDX-License-Identifier: Zlib
// Drawing a sprite: the clip against ClipRect, the colour key, and what LoadFromFile leaves.

#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "tests/sprites/SpriteFixtures.h"

namespace zenk::testing {
namespace {

// Each test puts a sprite into some state, draws it on a screen filled with a sentinel value, and
// gives ShowsBlits the list of blits that should be visible; an empty list means that nothing was
// drawn. The fixture's sprite starts at (0, 0) with a 64 x 48 picture. DrawOnce refills the screen
// before drawing, so a second sprite that should appear beside the first is drawn afterwards with
// a direct call to Draw.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Right and Bottom are exclusive: a 64-wide sprite at x = 576 shows whole, and at x = 640 not at
// all.
constexpr TRect kScreen{0, 0, 640, 480};
// Wider than any surface: only BltFast's own checks stand between it and stray pixels.
constexpr TRect kEverywhere{kMin, kMin, kMax, kMax};

class SpriteDrawTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        sprite.reset(NewSprite(picture));
    }

    // Draws onto a fresh screen.
    void DrawOnce() {
        // Without the refill, pixels from an earlier draw in the same test would pass for the new
        // one's.
        Fill(*screen, kSentinel);
        sprite->Draw(screen);
    }

    // The whole picture at (x, y), skipping `key`.
    [[nodiscard]] Blit Whole(std::int32_t x, std::int32_t y,
                             std::optional<std::uint8_t> key = std::nullopt) const {
        // The Blit keeps a pointer to the fixture's picture, which lives as long as the test. With
        // no key, every pixel is expected to show.
        return {&picture, x, y, {0, 0, picture.width, picture.height}, key};
    }

    const IndexedPicture picture = CodedPicture(64, 48);
    std::unique_ptr<TKsSprite> sprite;
};

TEST_F(SpriteDrawTest, TakesTheDisplayModeAsClipAndBounds) {
    EXPECT_EQ(sprite->ClipRect(), kScreen);
    EXPECT_EQ(sprite->BoundsRect(), kScreen);
    // The size comes from the picture, unlike the two rectangles above.
    EXPECT_EQ(sprite->Width(), 64);
    EXPECT_EQ(sprite->Height(), 48);
}

// The expected result of one clip: `source` is the visible part in picture coordinates, and atX,
// atY its place on the screen. At x = -10 the first 10 columns are lost, so source.Left is 10 and
// atX is 0. When `source` is none, atX and atY are not used.
struct ClipCase {
    const char* name;
    TRect clip;
    std::int32_t x, y;
    std::int32_t atX, atY;        // where the blit lands
    std::optional<TRect> source;  // none: nothing is drawn
};

TEST_F(SpriteDrawTest, CutsThePictureToTheClipRect) {
    // On the far sides the cut is the clip edge minus the position: at x = 600, 640 - 600 leaves
    // 40 columns; at y = 450, 480 - 450 leaves 30 rows. The extreme positions guard against
    // overflow, since kMax + 64 does not fit in 32 bits and a wrapped right edge could look
    // visible or empty by accident.
    const ClipCase cases[] = {
        {"inside", kScreen, 100, 100, 100, 100, TRect{0, 0, 64, 48}},
        {"cut on the left", kScreen, -10, 100, 0, 100, TRect{10, 0, 64, 48}},
        {"cut on the right", kScreen, 600, 100, 600, 100, TRect{0, 0, 40, 48}},
        {"cut at the top", kScreen, 100, -5, 100, 0, TRect{0, 5, 64, 48}},
        {"cut at the bottom", kScreen, 100, 450, 100, 450, TRect{0, 0, 64, 30}},
        {"top-left corner", kScreen, -10, -5, 0, 0, TRect{10, 5, 64, 48}},
        {"bottom-right corner", kScreen, 620, 470, 620, 470, TRect{0, 0, 20, 10}},
        {"flush with right and bottom", kScreen, 576, 432, 576, 432, TRect{0, 0, 64, 48}},
        {"one column left", kScreen, -63, 100, 0, 100, TRect{63, 0, 64, 48}},
        {"one row left at the bottom", kScreen, 100, 479, 100, 479, TRect{0, 0, 64, 1}},
        {"cut on all sides", {10, 10, 50, 40}, 0, 0, 10, 10, TRect{10, 10, 50, 40}},
        {"cut by a small clip", {200, 100, 300, 200}, 250, 150, 250, 150, TRect{0, 0, 50, 48}},
        {"at Right", kScreen, 640, 100, 0, 0, std::nullopt},
        {"at Bottom", kScreen, 100, 480, 0, 0, std::nullopt},
        {"touching the left edge", kScreen, -64, 100, 0, 0, std::nullopt},
        {"touching the top edge", kScreen, 100, -48, 0, 0, std::nullopt},
        {"far left", kScreen, -1000, 100, 0, 0, std::nullopt},
        {"far above", kScreen, 100, -1000, 0, 0, std::nullopt},
        {"just right", kScreen, 641, 100, 0, 0, std::nullopt},
        {"just below", kScreen, 100, 481, 0, 0, std::nullopt},
        {"far right and below", kScreen, 1000, 1000, 0, 0, std::nullopt},
        {"most negative x", kScreen, kMin, 100, 0, 0, std::nullopt},
        {"most positive x", kScreen, kMax, 100, 0, 0, std::nullopt},
        {"most negative y", kScreen, 100, kMin, 0, 0, std::nullopt},
        {"most positive y", kScreen, 100, kMax, 0, 0, std::nullopt},
        {"most negative corner", kScreen, kMin, kMin, 0, 0, std::nullopt},
        {"most positive corner", kScreen, kMax, kMax, 0, 0, std::nullopt},
        {"mixed corner", kScreen, kMin + 1, kMax - 1, 0, 0, std::nullopt},
        {"huge clip, at its far end", kEverywhere, kMax, kMin, 0, 0, std::nullopt},
        {"huge clip, off the screen", kEverywhere, kMin, kMin, 0, 0, std::nullopt},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same sprite serves all the cases, so clip and position are both set each time.
        sprite->SetClipRect(c.clip);
        sprite->SetX(c.x);
        sprite->SetY(c.y);
        DrawOnce();
        std::vector<Blit> expected;
        if (c.source) expected.push_back({&picture, c.atX, c.atY, *c.source, {}});
        EXPECT_TRUE(ShowsBlits(*screen, expected));
    }
}

TEST_F(SpriteDrawTest, ColorKeySkipsItsValueUntilSwitchedOff) {
    sprite->SetX(100);
    sprite->SetY(100);
    sprite->SetColorKey(kPaletteBlack);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(100, 100, kPaletteBlack)}));

    // The value goes to the surface as it is.
    const std::uint8_t other = picture.At(1, 0);
    sprite->SetColorKey(other);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(100, 100, other)}));

    // Switching the key off must bring back the pixels it was skipping, so the whole picture is
    // expected.
    sprite->SetColorKey(NoColorKey);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(100, 100)}));
}

TEST_F(SpriteDrawTest, InvisibleSpriteDrawsNothing) {
    sprite->SetVisible(false);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {}));
    // Hiding only suspends drawing; the picture is still there without another load.
    sprite->SetVisible(true);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0)}));
}

TEST_F(SpriteDrawTest, SpriteWithoutPictureDrawsNothing) {
    TKsSprite bare(directDraw.Get());
    // Setting a key with no picture to put it on must be harmless.
    bare.SetColorKey(kPaletteBlack);
    bare.Draw(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {}));
    EXPECT_EQ(bare.Width(), 0);
    EXPECT_EQ(bare.Height(), 0);
}

TEST_F(SpriteDrawTest, WithoutDisplayRectsAreEmptyAndNoSurfaceIsMade) {
    TKsSprite orphan(nullptr);
    EXPECT_EQ(orphan.ClipRect(), TRect{});
    EXPECT_EQ(orphan.BoundsRect(), TRect{});
    orphan.LoadFromFile(WritePicture("orphan.bmp", picture));
    EXPECT_EQ(orphan.Width(), 64);
    // Without this the clip would still be empty, and that alone could explain why nothing is
    // drawn.
    orphan.SetClipRect(kScreen);
    orphan.SetColorKey(kPaletteBlack);
    orphan.Draw(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {}));
}

TEST_F(SpriteDrawTest, FailedLoadKeepsTheOldPicture) {
    const std::string notBitmap = folder.File("not.bmp");
    // 64 bytes are more than the 14 a file header needs, so the load gets past the length check
    // and fails on the signature.
    WriteFileBytes(notBitmap, std::vector<std::uint8_t>(64, 'X'));
    const std::string missing = folder.File("missing.bmp");
    // The key is set before the failing loads so that the last check shows it survives them too; a
    // successful load drops it.
    sprite->SetColorKey(kPaletteBlack);

    // EXPECT_THROW checks only the type, so the inner handler checks the message and throws the
    // exception on.
    EXPECT_THROW(
        {
            try {
                sprite->LoadFromFile(missing);
            } catch (const EFOpenError& error) {
                EXPECT_EQ(error.Message(), "Cannot open file " + missing);
                throw;
            }
        },
        EFOpenError);
    EXPECT_THROW(sprite->LoadFromFile(notBitmap), EInvalidGraphic);

    EXPECT_EQ(sprite->Width(), 64);
    EXPECT_EQ(sprite->Height(), 48);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0, kPaletteBlack)}));
}

TEST_F(SpriteDrawTest, ReloadReplacesPictureAndDropsItsKey) {
    sprite->SetColorKey(kPaletteBlack);
    // Other colours than the first picture's, so that any of the old one showing would be seen.
    IndexedPicture second = CodedPicture(32, 16);
    // Black stays black, so the key still has the same pixels to skip. Any other value moves up by
    // one, and 216 goes round to 2: 215 becomes 216, 216 becomes 2.
    for (std::uint8_t& pixel : second.pixels)
        if (pixel != kPaletteBlack) pixel = static_cast<std::uint8_t>(pixel == 216 ? 2 : pixel + 1);
    sprite->LoadFromFile(WritePicture("second.bmp", second));
    EXPECT_EQ(sprite->Width(), 32);
    EXPECT_EQ(sprite->Height(), 16);

    // Still asking for a key the new surface does not carry: the blit is refused.
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {}));

    // This is the value the sprite already holds, yet it must reach the new surface. A setter that
    // returned early on an unchanged value would leave the sprite undrawn.
    sprite->SetColorKey(kPaletteBlack);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {{&second, 0, 0, {0, 0, 32, 16}, kPaletteBlack}}));
}

TEST_F(SpriteDrawTest, SharedPictureOutlivesItsLoaderAndCarriesOneKey) {
    sprite->SetColorKey(kPaletteBlack);
    TKsSprite twin(directDraw.Get());
    // The twin never sets this key itself, but its first draw is expected to skip black, because
    // the key belongs to the shared surface.
    twin.SharePicture(*sprite);
    EXPECT_EQ(twin.Width(), 64);
    EXPECT_EQ(twin.Height(), 48);
    twin.SetX(300);
    DrawOnce();
    twin.Draw(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0, kPaletteBlack), Whole(300, 0, kPaletteBlack)}));

    // One surface, one key: the twin's key is the loader's too.
    const std::uint8_t other = picture.At(1, 0);
    twin.SetColorKey(other);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0, other)}));

    // The twin must keep the shared surface alive by itself once the loader is gone.
    sprite.reset();
    // DrawOnce cannot be used here, since it draws through `sprite`, which is now null.
    Fill(*screen, kSentinel);
    twin.Draw(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(300, 0, other)}));
}

TEST_F(SpriteDrawTest, LoadingAfterSharingLeavesTheOtherSpritesPicture) {
    TKsSprite twin(directDraw.Get());
    twin.SharePicture(*sprite);
    const IndexedPicture second = SolidPicture(8, 8, 5);
    // The load must give the twin a picture of its own; writing into the shared surface would
    // change the first sprite as well.
    twin.LoadFromFile(WritePicture("second.bmp", second));
    twin.SetX(300);
    DrawOnce();
    twin.Draw(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0), {&second, 300, 0, {0, 0, 8, 8}, {}}}));
}

TEST_F(SpriteDrawTest, SharingWithItselfKeepsThePictureAndWithABareSpriteDropsIt) {
    // Letting go of the old picture before taking the other's would lose it here, where both are
    // the same.
    sprite->SharePicture(*sprite);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {Whole(0, 0)}));

    const TKsSprite bare(directDraw.Get());
    // Sharing from a sprite without a picture is no error: it clears the picture and the size goes
    // to 0 x 0.
    sprite->SharePicture(bare);
    EXPECT_EQ(sprite->Width(), 0);
    EXPECT_EQ(sprite->Height(), 0);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {}));
}

TEST_F(SpriteDrawTest, EmptyFileLeavesNoPicture) {
    const std::string empty = folder.File("empty.bmp");
    // Opening and closing the stream creates a file of zero bytes.
    std::ofstream(empty).close();
    // This counts as a successful load, so the old picture goes, whereas a failed load keeps it.
    sprite->LoadFromFile(empty);
    EXPECT_EQ(sprite->Width(), 0);
    EXPECT_EQ(sprite->Height(), 0);
    sprite->SetColorKey(kPaletteBlack);
    DrawOnce();
    EXPECT_TRUE(ShowsBlits(*screen, {}));
}

}  // namespace
}  // namespace zenk::testing
