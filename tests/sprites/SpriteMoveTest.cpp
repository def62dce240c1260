// SPDX-License-Identifier: Zlib
// Moving a sprite: speeds within their maxima, the steps with their events, the bounds test
// and ClampToBounds.

#include <limits>
#include <memory>

#include "tests/sprites/SpriteFixtures.h"

namespace zenk::testing {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(SpriteSpeedTest, SpeedBeyondItsMaximumIsRefused) {
    // Speeds need no picture and no surface, so the sprite does without a DirectDraw object.
    TKsSprite sprite(nullptr);
    // Both maxima start at 0, which refuses any speed other than 0.
    sprite.SetSpeedX(2);
    EXPECT_EQ(sprite.SpeedX(), 0);

    // The maximum is kept as a magnitude, so -10 counts as 10 and limits both directions, with 10
    // and -10 themselves allowed.
    sprite.SetMaxSpeedX(-10);
    EXPECT_EQ(sprite.MaxSpeedX(), 10);
    EXPECT_EQ(sprite.MaxSpeedY(), 0);
    sprite.SetSpeedX(-10);
    EXPECT_EQ(sprite.SpeedX(), -10);
    sprite.SetSpeedX(12);
    // The old speed stays. Limiting 12 to the maximum would have given 10 here instead of -10.
    EXPECT_EQ(sprite.SpeedX(), -10);
    sprite.SetSpeedX(-11);
    EXPECT_EQ(sprite.SpeedX(), -10);
    sprite.SetSpeedX(10);
    EXPECT_EQ(sprite.SpeedX(), 10);
    // The axes have separate maxima, and the vertical one is still 0.
    sprite.SetSpeedY(1);
    EXPECT_EQ(sprite.SpeedY(), 0);

    sprite.SetMaxSpeedY(5);
    sprite.SetSpeedY(-5);
    EXPECT_EQ(sprite.SpeedY(), -5);
    sprite.SetSpeedY(6);
    EXPECT_EQ(sprite.SpeedY(), -5);
    EXPECT_EQ(sprite.MaxSpeedX(), 10);
}

TEST(SpriteSpeedTest, LoweringTheMaximumKeepsTheSpeed) {
    TKsSprite sprite(nullptr);
    sprite.SetMaxSpeedX(10);
    sprite.SetSpeedX(10);
    // The maximum is checked when a speed is set, not when the maximum changes. The speed of 10
    // therefore outlives it, while a new speed of 5 is refused.
    sprite.SetMaxSpeedX(4);
    EXPECT_EQ(sprite.SpeedX(), 10);
    sprite.SetSpeedX(5);
    EXPECT_EQ(sprite.SpeedX(), 10);
}

TEST(SpriteSpeedTest, ExtremeValues) {
    TKsSprite sprite(nullptr);
    // The most negative value has no 32-bit magnitude; the largest one is the nearest.
    sprite.SetMaxSpeedX(kMin);
    EXPECT_EQ(sprite.MaxSpeedX(), kMax);
    // The magnitude of kMin is one more than kMax, so it is refused even at the highest maximum,
    // while kMin + 1 has exactly the magnitude kMax.
    sprite.SetSpeedX(kMin);
    EXPECT_EQ(sprite.SpeedX(), 0);
    sprite.SetSpeedX(kMax);
    EXPECT_EQ(sprite.SpeedX(), kMax);
    sprite.SetSpeedX(kMin + 1);
    EXPECT_EQ(sprite.SpeedX(), kMin + 1);
}

// A 64 x 48 sprite within the 640 x 480 bounds, with both maxima 10, counting its events.
class SpriteMoveTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // At 64 x 48, the last positions wholly inside the bounds are x = 576 and y = 432.
        // NewSprite needs the display and the folder, so the base class is set up first.
        sprite.reset(NewSprite(SolidPicture(64, 48, 9)));
        sprite->SetMaxSpeedX(10);
        sprite->SetMaxSpeedY(10);
        sprite->SetOnLeave(TKsSpriteEvent::Bind<&SpriteMoveTest::Left>(this));
    }

    void Left(TKsSprite* sender) {
        EXPECT_EQ(sender, sprite.get());
        ++leaves;
        // The correction happens inside the event, so the position is already clamped when Move
        // returns.
        if (clampOnLeave) sender->ClampToBounds(sender->BoundsRect());
    }

    void Place(std::int32_t x, std::int32_t y) {
        sprite->SetX(x);
        sprite->SetY(y);
    }

    // Speeds must stay within 10 either way; a larger one would be refused and the step would use
    // the previous speed.
    void Step(std::int32_t speedX, std::int32_t speedY = 0) {
        sprite->SetSpeedX(speedX);
        sprite->SetSpeedY(speedY);
        sprite->Move();
    }

    std::unique_ptr<TKsSprite> sprite;
    int leaves = 0;
    bool clampOnLeave = false;
};

TEST_F(SpriteMoveTest, SpeedSetByOnMoveCountsInTheSameStep) {
    Place(100, 100);
    std::int32_t seenX = 0;
    auto handler = [&](TKsSprite* sender) {
        seenX = sender->X();
        sender->SetSpeedX(6);
        sender->SetSpeedY(-3);
    };
    sprite->SetOnMove(TKsSpriteEvent::Bind(&handler));
    // OnMove runs before the position changes, so the handler sees x = 100. The speeds it sets are
    // then used at once: 100 + 6 = 106 and 100 - 3 = 97.
    sprite->Move();
    EXPECT_EQ(seenX, 100);
    EXPECT_EQ(sprite->X(), 106);
    EXPECT_EQ(sprite->Y(), 97);
    EXPECT_EQ(leaves, 0);
}

TEST_F(SpriteMoveTest, LeavingFiresOnceAndClampingRearms) {
    clampOnLeave = true;
    Place(570, 100);
    // 570 + 10 = 580 puts the right edge at 644, past 640. The clamp moves the sprite back to 640
    // - 64 = 576 and stops its horizontal speed, leaving y alone.
    Step(10);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(sprite->X(), 576);
    EXPECT_EQ(sprite->SpeedX(), 0);
    EXPECT_EQ(sprite->Y(), 100);

    // The clamp zeroed the speed, so it is set anew; the sprite leaves from 576 and fires again.
    Step(10);
    EXPECT_EQ(leaves, 2);
    EXPECT_EQ(sprite->X(), 576);
}

TEST_F(SpriteMoveTest, WithoutClampingNoRepeatUntilBackInside) {
    Place(570, 100);
    Step(10);
    EXPECT_EQ(sprite->X(), 580);
    // The sprite is still outside at 590 and 600, and the event stays silent until it has been
    // inside or clamped.
    Step(10);
    Step(10);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(sprite->X(), 600);

    // Steps to 590 and 580 are still outside. Coming back in fires nothing itself, but it arms the
    // event for the next exit.
    Step(-10);
    Step(-10);
    Step(-10);  // 570: wholly inside again
    EXPECT_EQ(leaves, 1);
    Step(10);
    EXPECT_EQ(leaves, 2);
}

TEST_F(SpriteMoveTest, ClampingRearmsWhateverTheRect) {
    Place(570, 100);
    Step(10);
    EXPECT_EQ(leaves, 1);
    // A rect that the sprite lies in needs no correction, yet the event is armed again.
    sprite->ClampToBounds({0, 0, 1000, 1000});
    EXPECT_EQ(sprite->X(), 580);
    // Even a step of no distance tests the bounds: the sprite is still at 580, so the newly armed
    // event fires.
    Step(0);
    EXPECT_EQ(leaves, 2);
}

TEST_F(SpriteMoveTest, SpriteStartingOutsideLeavesAtItsFirstStep) {
    Place(-5, 100);
    // The event is armed from the start and depends on being outside, not on crossing an edge.
    Step(0);
    EXPECT_EQ(leaves, 1);
}

TEST_F(SpriteMoveTest, EdgesOnTheBoundsAreInside) {
    const struct {
        std::int32_t x, y;
        bool outside;
    } cases[] = {
        {576, 432, false}, {577, 100, true}, {100, 433, true},
        {0, 0, false},     {-1, 100, true},  {100, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.x << ", " << c.y);
        Place(c.x, c.y);
        // Edges are inclusive: 576 + 64 = 640 and 432 + 48 = 480 still count as inside, one pixel
        // further does not. Testing the bounds directly fires no event.
        EXPECT_EQ(sprite->IsOutside(sprite->BoundsRect()), c.outside);
    }
}

TEST_F(SpriteMoveTest, BoundsTestDoesNotWrapNearTheLimits) {
    // In 32 bits, kMax + 64 would wrap to a negative edge and seem to be inside. The second
    // position ends exactly on kMax and is inside.
    Place(kMax, kMax);
    EXPECT_TRUE(sprite->IsOutside({0, 0, kMax, kMax}));
    Place(kMax - 64, kMax - 48);
    EXPECT_FALSE(sprite->IsOutside({0, 0, kMax, kMax}));
}

TEST_F(SpriteMoveTest, SpriteWithoutPictureIsAPoint) {
    // Without a picture its width and height count as 0, so it may stand on the edge 640 itself,
    // and the clamp puts it there.
    TKsSprite point(directDraw.Get());
    point.SetX(640);
    point.SetY(480);
    EXPECT_FALSE(point.IsOutside(point.BoundsRect()));
    point.SetX(641);
    EXPECT_TRUE(point.IsOutside(point.BoundsRect()));
    point.ClampToBounds(point.BoundsRect());
    EXPECT_EQ(point.X(), 640);
}

// A position before and after the clamp, and for each axis whether its speed is set to 0.
struct ClampCase {
    const char* name;
    TRect rect;
    std::int32_t x, y;
    std::int32_t clampedX, clampedY;
    bool stopsX, stopsY;
};

TEST_F(SpriteMoveTest, ClampStopsOnlyTheCorrectedAxes) {
    const ClampCase cases[] = {
        {"inside", {0, 0, 640, 480}, 100, 100, 100, 100, false, false},
        {"past the right", {0, 0, 640, 480}, 600, 100, 576, 100, true, false},
        {"past the left", {0, 0, 640, 480}, -7, 100, 0, 100, true, false},
        {"past the bottom", {0, 0, 640, 480}, 100, 450, 100, 432, false, true},
        {"past the top", {0, 0, 640, 480}, 100, -3, 100, 0, false, true},
        {"bottom-right corner", {0, 0, 640, 480}, 600, 450, 576, 432, true, true},
        {"top-left corner", {0, 0, 640, 480}, -5, -7, 0, 0, true, true},
        // Right and bottom edges win over a rect smaller than the picture.
        {"narrower and lower than the picture", {100, 100, 140, 130}, 90, 90, 76, 82, true, true},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.x, c.y);
        // Both speeds are non-zero and within the maximum of 10, so a stopped axis can be told
        // from an untouched one.
        sprite->SetSpeedX(3);
        sprite->SetSpeedY(-4);
        // In the last case the result is 140 - 64 = 76 and 130 - 48 = 82, outside the rect's left
        // and top edges, which do not pull the sprite back.
        sprite->ClampToBounds(c.rect);
        EXPECT_EQ(sprite->X(), c.clampedX);
        EXPECT_EQ(sprite->Y(), c.clampedY);
        EXPECT_EQ(sprite->SpeedX(), c.stopsX ? 0 : 3);
        EXPECT_EQ(sprite->SpeedY(), c.stopsY ? 0 : -4);
    }
    // Neither setting a position nor clamping fires OnLeave; that takes a Move.
    EXPECT_EQ(leaves, 0);
}

TEST_F(SpriteMoveTest, PositionWrapsAroundAtTheLimits) {
    sprite->SetBoundsRect({kMin, kMin, kMax, kMax});
    Place(kMax - 5, kMin + 5);
    Step(10, -10);
    // One past kMax is kMin, so kMax - 5 + 10 gives kMin + 4; in the other direction kMin + 5 - 10
    // gives kMax - 4.
    EXPECT_EQ(sprite->X(), kMin + 4);
    EXPECT_EQ(sprite->Y(), kMax - 4);

    // Clamping into a rect at the negative end wraps the same way: kMin + 10 - 64, kMin + 10 - 48.
    Place(0, 0);
    sprite->ClampToBounds({kMin, kMin, kMin + 10, kMin + 10});
    // kMin - 54 wraps to kMax - 53, and kMin - 38 to kMax - 37.
    EXPECT_EQ(sprite->X(), kMax - 53);
    EXPECT_EQ(sprite->Y(), kMax - 37);
}

}  // namespace
}  // namespace zenk::testing
