// SPDX-License-Identifier: Zlib
// Ref<T>: each Ref gives back exactly the reference it holds, no more and no fewer.

#include <type_traits>
#include <utility>

#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

// Counts its references as the display's objects do, and notes a release past the last one.
struct Counted {
    std::uint32_t AddRef() { return static_cast<std::uint32_t>(++references); }
    std::uint32_t Release() {
        if (references == 0) ++extraReleases;
        if (references > 0) --references;
        return static_cast<std::uint32_t>(references);
    }
    int references = 1;  // the one a creation call hands out
    int extraReleases = 0;
};

// A raw pointer is never taken over by accident: only Attach adopts one.
static_assert(!std::is_constructible_v<Ref<Counted>, Counted*>);
static_assert(!std::is_convertible_v<Ref<Counted>, Counted*>);
static_assert(!std::is_convertible_v<Ref<Counted>, bool>);
static_assert(std::is_nothrow_move_constructible_v<Ref<Counted>>);
static_assert(std::is_nothrow_move_assignable_v<Ref<Counted>>);

Ref<Counted> Adopted(Counted& object) {
    Ref<Counted> ref;
    ref.Attach(&object);
    return ref;
}

TEST(RefTest, EachCopyTakesAReferenceAndGivesItBack) {
    Counted object;
    Counted other;
    {
        const Ref<Counted> first = Adopted(object);
        EXPECT_EQ(object.references, 1);
        const Ref<Counted> second = first;
        EXPECT_EQ(object.references, 2);
        Ref<Counted> third = Adopted(other);
        third = second;
        EXPECT_EQ(object.references, 3);
        EXPECT_EQ(other.references, 0) << "the object held before is released";
        EXPECT_EQ(third.Get(), &object);
        EXPECT_EQ(&*third, &object);
    }
    EXPECT_EQ(object.references, 0);
    EXPECT_EQ(object.extraReleases + other.extraReleases, 0);
}

TEST(RefTest, AMoveHandsTheReferenceOverWithoutCounting) {
    Counted object;
    Counted other;
    {
        Ref<Counted> first = Adopted(object);
        Ref<Counted> second = std::move(first);
        EXPECT_FALSE(first);  // a moved-from Ref is empty
        EXPECT_EQ(second.Get(), &object);
        EXPECT_EQ(object.references, 1);
        Ref<Counted> third = Adopted(other);
        third = std::move(second);
        EXPECT_EQ(object.references, 1);
        EXPECT_EQ(other.references, 0) << "the object held before is released";
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(object.references, 0);
    EXPECT_EQ(object.extraReleases + other.extraReleases, 0);
}

TEST(RefTest, AssigningARefToItselfKeepsItsReference) {
    Counted object;
    Ref<Counted> ref = Adopted(object);
    Ref<Counted>& same = ref;  // through an alias, as a real self-assignment comes about
    ref = same;
    EXPECT_EQ(ref.Get(), &object);
    EXPECT_EQ(object.references, 1);
    ref = std::move(same);
    EXPECT_EQ(ref.Get(), &object);
    EXPECT_EQ(object.references, 1);
    EXPECT_EQ(object.extraReleases, 0);
}

TEST(RefTest, AttachTakesOverAReferenceAndDetachHandsItBack) {
    Counted object;
    Counted other;
    Ref<Counted> ref;
    EXPECT_FALSE(ref);
    ref.Attach(&object);
    EXPECT_TRUE(ref);
    EXPECT_EQ(object.references, 1) << "Attach adds no reference";
    ref.Attach(&other);
    EXPECT_EQ(object.references, 0) << "the reference held before is released";
    EXPECT_EQ(other.references, 1);

    Counted* const handed = ref.Detach();
    EXPECT_EQ(handed, &other);
    EXPECT_FALSE(ref);
    EXPECT_EQ(other.references, 1) << "the caller now holds the reference";
    handed->Release();
    EXPECT_EQ(object.extraReleases + other.extraReleases, 0);
}

TEST(RefTest, PutReleasesWhatWasHeldAndHandsOutTheEmptySlot) {
    Counted object;
    Counted filled;
    Ref<Counted> ref = Adopted(object);
    Counted** const slot = ref.Put();
    EXPECT_EQ(object.references, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
    EXPECT_FALSE(ref);
    // What a creation call writes into the slot is held, with the count it came with.
    *slot = &filled;
    EXPECT_EQ(ref.Get(), &filled);
    EXPECT_EQ(filled.references, 1);
    static_cast<void>(ref.Put());
    EXPECT_EQ(filled.references, 0);
    EXPECT_EQ(object.extraReleases + filled.extraReleases, 0);
}

// On the headless display: the display object goes with its last Ref, and a creation call
// that fails leaves its Ref empty.
using RefOnDisplayTest = HostTest;

TEST_F(RefOnDisplayTest, RefsOfTheDisplayGiveTheScreenBackWithTheLastOne) {
    Ref<IDirectDraw> display;
    ASSERT_EQ(DirectDrawCreate(nullptr, display.Put(), nullptr), DD_OK);
    ASSERT_EQ(display->SetCooperativeLevel(host.MakeWindow({}), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DD_OK);
    ASSERT_EQ(display->SetDisplayMode(640, 480, 8), DD_OK);

    const DDSURFACEDESC desc = OffscreenDesc(64, 48);
    Ref<IDirectDrawSurface> surface;
    ASSERT_EQ(display->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
    const Ref<IDirectDrawSurface> copy = surface;
    EXPECT_EQ(surface->AddRef(), 3u) << "two Refs and this call";
    EXPECT_EQ(surface->Release(), 2u);
    host.FailSurfaceRequest(host.SurfaceRequests() + 1);
    EXPECT_EQ(display->CreateSurface(&desc, surface.Put(), nullptr), DDERR_OUTOFMEMORY);
    EXPECT_FALSE(surface);
    EXPECT_EQ(copy->AddRef(), 2u) << "the failed call released the first Ref's reference";
    EXPECT_EQ(copy->Release(), 1u);

    Ref<IDirectDraw> kept = display;
    display = {};
    EXPECT_TRUE(host.FullScreen());
    kept = {};
    EXPECT_FALSE(host.FullScreen());
}

}  // namespace
}  // namespace zenk::testing
