// SPDX-License-Identifier: Zlib
// Preloaded into a program that whole_program.py measures (LD_PRELOAD), it counts the frames
// the program shows and stamps the first, with no system call per frame: SDL_UpdateWindowSurface
// and SDL_RenderPresent are wrapped to write into the file that FIRST_FRAME_SHIM_FILE names,
// mapped shared, two little-endian int64s the harness reads while the program runs:
//   the CLOCK_MONOTONIC nanoseconds at the first call (0 until then), the calls so far.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

struct SDL_Window;
struct SDL_Renderer;

namespace {

struct Shown {
    std::atomic<std::int64_t> firstNs;
    std::atomic<std::int64_t> frames;
};

// Null when the variable is missing or the file cannot be mapped: the program runs unmeasured.
// Emptied first, so that a stamp left by an earlier run never counts.
Shown* Open() {
    const char* const path = std::getenv("FIRST_FRAME_SHIM_FILE");
    if (path == nullptr) return nullptr;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    void* const mapped =
        ftruncate(fd, sizeof(Shown)) == 0
            ? mmap(nullptr, sizeof(Shown), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
            : MAP_FAILED;
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<Shown*>(mapped);
}

void Count() {
    static Shown* const shown = Open();
    if (shown == nullptr) return;
    if (shown->firstNs.load(std::memory_order_relaxed) == 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        shown->firstNs.store(std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    }
    shown->frames.fetch_add(1);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto next = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    Count();
    return next(window);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    Count();
    next(renderer);
}
