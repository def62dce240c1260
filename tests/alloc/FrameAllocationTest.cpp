// SPDX-License-Identifier: Zlib
// The frame path allocates nothing: every operator new and malloc of this executable is counted
// while the game makes a thousand frames on the headless host.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "host/headless/HeadlessHost.h"
#include "platform/Forms.h"
#include "tests/common/Fixtures.h"
#include "tests/common/GameFiles.h"

namespace {
std::atomic<long> allocations{0};
}

#ifdef __GLIBC__
// glibc lets a program replace malloc and still reach its own, so the C libraries' allocations
// (libjpeg's) count too.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) {
    ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    ++allocations;
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace {
void* RawAllocate(std::size_t size) { return __libc_malloc(size); }
void RawFree(void* pointer) { __libc_free(pointer); }
}  // namespace
#else
// Elsewhere the C library's malloc cannot be replaced in a static program: C++'s allocations
// alone are counted.
namespace {
void* RawAllocate(std::size_t size) { return std::malloc(size); }
void RawFree(void* pointer) { std::free(pointer); }
}  // namespace
#endif

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = RawAllocate(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* pointer) noexcept { RawFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { RawFree(pointer); }

namespace zenk::testing {
namespace {

TEST(FrameAllocation, AThousandFramesAfterTheFirstAllocateNothing) {
    TempDir dir;
    WriteGameFiles(dir.Path());
    HeadlessHost host(dir.File("Salvek1"));
    host.SetKeepPages(false);
    host.SetMillisecondsStep(1);
    constexpr int kFrames = 1000;
    long atFirstFrame = -1;
    long atLastFrame = -1;
    int turns = 0;
    host.SetPollHook([&] {
        const int shown = host.Presents();
        if (shown == 1 && atFirstFrame < 0) atFirstFrame = allocations.load();
        // Steer through all the keys and lose the screen now and then, as a player would.
        host.ReleaseAllKeys();
        const std::int32_t keys[] = {Key::Left, Key::Up, Key::Right, Key::Down};
        host.PressKey(keys[(shown / 50) % 4]);
        host.SetPresentationLost(++turns % 3001 == 0);
        if (shown >= 1 + kFrames) {
            atLastFrame = allocations.load();
            Application->Terminate();
        }
    });
    Salvek1();
    ASSERT_GT(atFirstFrame, 0) << "start-up allocates, so the counting works";
    EXPECT_GT(host.Beeps(), 0);
    EXPECT_EQ(atLastFrame - atFirstFrame, 0) << "allocations in " << kFrames << " frames";
}

}  // namespace
}  // namespace zenk::testing
