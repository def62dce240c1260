// SPDX-License-Identifier: Zlib
// The sprite manager: membership, the per-frame passes, and who frees which sprite.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/sprites/SpriteFixtures.h"

namespace zenk::testing {
namespace {

// A sprite that notes its moves and its end in a shared log.
class LoggedSprite : public TKsSprite {
public:
    // The log is kept by reference and must outlive the sprite, whose destructor still writes to
    // it.
    LoggedSprite(IDirectDraw* directDraw, std::string name, std::vector<std::string>& log)
        : TKsSprite(directDraw), name_(std::move(name)), log_(log) {
        // The handler is bound to this very object, which is why copying is deleted below. A later
        // SetOnMove replaces it, and the sprite then logs no moves.
        SetOnMove(TKsSpriteEvent::Bind<&LoggedSprite::Moved>(this));
    }
    // Runs before the base destructor, so the entry marks the start of the sprite's end. It is
    // virtual, so deleting through a TKsSprite pointer logs as well.
    ~LoggedSprite() override { log_.push_back("free " + name_); }
    LoggedSprite(const LoggedSprite&) = delete;
    LoggedSprite& operator=(const LoggedSprite&) = delete;

private:
    void Moved(TKsSprite*) { log_.push_back("move " + name_); }

    std::string name_;
    std::vector<std::string>& log_;
};

class SpriteManagerTest : public SpriteTest {
protected:
    // The caller owns the sprite until a manager takes it; one that is removed again has to be
    // deleted by the test.
    LoggedSprite* NewLogged(const std::string& name) {
        return new LoggedSprite(directDraw.Get(), name, log);
    }

    // Three logged sprites added in turn to `manager`.
    std::vector<LoggedSprite*> AddThree(TKsSpriteManager& manager) {
        std::vector<LoggedSprite*> sprites;
        for (const char* name : {"a", "b", "c"}) {
            // Read before the call, since Add returns the position of the new sprite, which equals
            // the old count.
            const std::int32_t index = manager.Count();
            sprites.push_back(NewLogged(name));
            EXPECT_EQ(manager.Add(sprites.back()), index);
        }
        return sprites;
    }

    // Copies the pointers in list order, so that a whole list can be compared at once, without
    // touching the sprites.
    [[nodiscard]] static std::vector<TKsSprite*> Items(const TKsSpriteManager& manager) {
        std::vector<TKsSprite*> items;
        for (std::int32_t i = 0; i < manager.Count(); ++i) items.push_back(manager.Items(i));
        return items;
    }

    // As a fixture member it outlives the managers local to a test body, whose sprites log their
    // end when the manager goes.
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(SpriteManagerTest, EmptyManagerDoesNothing) {
    // Held by pointer so that the manager can be destroyed before the screen is checked.
    auto manager = std::make_unique<TKsSpriteManager>();
    manager->MoveAll();
    manager->DrawAll(screen);
    manager.reset();
    // With no blits, the whole screen must still be kSentinel.
    EXPECT_TRUE(ShowsBlits(*screen, {}));
}

TEST_F(SpriteManagerTest, AddsInTurnAndMovesInThatOrder) {
    TKsSpriteManager manager;
    LoggedSprite* a = NewLogged("a");
    LoggedSprite* b = NewLogged("b");
    LoggedSprite* c = NewLogged("c");
    EXPECT_EQ(manager.Add(a), 0);
    EXPECT_EQ(manager.Add(b), 1);
    EXPECT_EQ(manager.Add(c), 2);
    EXPECT_EQ(a->Manager(), &manager);
    manager.MoveAll();
    EXPECT_EQ(log, (Log{"move a", "move b", "move c"}));
}

TEST_F(SpriteManagerTest, DrawsInTheOrderAdded) {
    TKsSpriteManager manager;
    const IndexedPicture pictures[] = {SolidPicture(32, 8, 20), SolidPicture(32, 8, 40),
                                       SolidPicture(32, 8, 60)};
    std::vector<Blit> expected;
    for (const IndexedPicture& picture : pictures) {
        TKsSprite* sprite = NewSprite(picture);
        // The count before adding gives x = 0, 10 and 20. The pictures are 32 wide and overlap, so
        // the order shows: the first keeps columns 0 to 9, the second 10 to 19, and the third
        // covers 20 to 51.
        sprite->SetX(10 * manager.Count());
        manager.Add(sprite);
        // The loop variable is a reference, so this address points into the array and stays valid
        // for the check below.
        expected.push_back({&picture, sprite->X(), 0, {0, 0, 32, 8}, {}});
    }
    manager.DrawAll(screen);
    EXPECT_TRUE(ShowsBlits(*screen, expected));
}

TEST_F(SpriteManagerTest, SpriteWithAManagerIsRefused) {
    TKsSpriteManager first;
    TKsSpriteManager second;
    TKsSprite* sprite = NewLogged("a");
    EXPECT_EQ(first.Add(sprite), 0);
    // A manager refuses its own sprite too. A second entry or a second manager would mean two
    // owners that each free the sprite.
    EXPECT_EQ(first.Add(sprite), -1);
    EXPECT_EQ(second.Add(sprite), -1);
    EXPECT_EQ(Items(first), (std::vector<TKsSprite*>{sprite}));
    EXPECT_EQ(second.Count(), 0);
    EXPECT_EQ(sprite->Manager(), &first);
}

TEST_F(SpriteManagerTest, RemovedSpriteStillNamesItsManager) {
    TKsSpriteManager manager;
    TKsSpriteManager other;
    const std::vector<LoggedSprite*> sprites = AddThree(manager);
    LoggedSprite* removed = sprites[0];
    manager.Remove(removed);
    EXPECT_EQ(Items(manager), (std::vector<TKsSprite*>{sprites[1], sprites[2]}));
    // Removal takes the sprite off the list but leaves its manager pointer set. Add goes by that
    // pointer, so a removed sprite can join neither its former manager nor another one.
    EXPECT_EQ(removed->Manager(), &manager);
    EXPECT_EQ(manager.Add(removed), -1);
    EXPECT_EQ(other.Add(removed), -1);

    // Absent now: nothing happens.
    manager.Remove(removed);
    EXPECT_EQ(manager.Count(), 2);
    // The sprite is ours again and goes while its former manager lives.
    delete removed;
    EXPECT_EQ(Items(manager), (std::vector<TKsSprite*>{sprites[1], sprites[2]}));
}

TEST_F(SpriteManagerTest, FreedSpriteLeavesTheList) {
    auto manager = std::make_unique<TKsSpriteManager>();
    const std::vector<LoggedSprite*> sprites = AddThree(*manager);
    // Deleting a listed sprite must also drop it from the manager, or the reset below would free
    // it a second time. Hence "free b" comes first and appears once.
    delete sprites[1];
    EXPECT_EQ(Items(*manager), (std::vector<TKsSprite*>{sprites[0], sprites[2]}));
    manager.reset();
    EXPECT_EQ(log, (Log{"free b", "free a", "free c"}));
}

TEST_F(SpriteManagerTest, FreesEachSpriteOnceFirstToLast) {
    const std::string names[] = {"a", "b", "c"};
    for (std::size_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        // Drops the entries of the previous round; the second round, for example, must log just
        // "free a" and "free b".
        log.clear();
        Log expected;
        auto manager = std::make_unique<TKsSpriteManager>();
        for (std::size_t i = 0; i < count; ++i) {
            manager->Add(NewLogged(names[i]));
            expected.push_back("free " + names[i]);
        }
        manager.reset();
        EXPECT_EQ(log, expected);
    }
}

TEST_F(SpriteManagerTest, SpriteAddedDuringMoveAllWaitsForTheNextPass) {
    TKsSpriteManager manager;
    const IndexedPicture picture = SolidPicture(16, 16, 30);
    LoggedSprite* adder = NewLogged("adder");
    manager.Add(adder);
    TKsSprite* late = NewSprite(picture);
    // The maximum starts at 0 and a speed beyond it is refused, so it has to be set before the
    // speed.
    late->SetMaxSpeedX(5);
    late->SetSpeedX(5);
    late->SetX(100);
    // The handler runs again in the second pass, where the check keeps it from adding the sprite
    // twice. The lambda is a named local because the event is bound to its address.
    auto addLate = [&](TKsSprite*) {
        if (late->Manager() == nullptr) manager.Add(late);
    };
    // The adder's own log is replaced by a handler that adds the other sprite.
    adder->SetOnMove(TKsSpriteEvent::Bind(&addLate));

    manager.MoveAll();
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_EQ(late->X(), 100);
    // The late sprite is drawn in the frame in which it was added, although it has not moved yet.
    // The adder has no picture and leaves no mark.
    manager.DrawAll(screen);
    EXPECT_TRUE(ShowsBlits(*screen, {{&picture, 100, 0, {0, 0, 16, 16}, {}}}));

    manager.MoveAll();
    EXPECT_EQ(late->X(), 105);
}

}  // namespace
}  // namespace zenk::testing

namespace zenk::testing {
namespace {

// Callers should not take sprites out during a pass; when they do, the pass stops at the end
// of the shortened list instead of reading past it.
TEST_F(SpriteManagerTest, ASpriteFreedDuringMoveAllEndsThePassAtTheShorterList) {
    TKsSpriteManager manager;
    const auto sprites = AddThree(manager);
    // Called from the move of "a" with three sprites listed, it deletes index 2, which is "c".
    auto freeLast = [&](TKsSprite*) { delete manager.Items(manager.Count() - 1); };
    sprites[0]->SetOnMove(TKsSpriteEvent::Bind(&freeLast));
    manager.MoveAll();
    EXPECT_EQ(manager.Count(), 2);
    // "a" logs no move because its handler was replaced. "b" at index 1 still gets its turn, and
    // the pass ends at the new count of 2.
    EXPECT_EQ(log, (Log{"free c", "move b"}));
    manager.DrawAll(screen);
}

}  // namespace
}  // namespace zenk::testing
