// SPDX-License-Identifier: Zlib
// The limits are the process's soft limits; what is in use is counted from the descriptor table
// and the kernel's record of the address space.
#include "host/os/Scarcity.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace zenk {

namespace {

// A windowing library's start opens a few libraries, a socket or two and an event queue.
constexpr rlim_t kFilesToStart = 16;
// Its libraries and first buffers take some tens of megabytes of address space.
constexpr std::uint64_t kBytesToStart = 64ull << 20;
constexpr std::uint64_t kMegabyte = 1ull << 20;

std::string ScarceFiles() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    // Past this many free descriptors the count can stop: they cannot be scarce.
    if (limit.rlim_cur > 4 * kFilesToStart) return "";
    rlim_t open = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur; ++fd)
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    if (limit.rlim_cur - open >= kFilesToStart) return "";
    return "too few files (" + std::to_string(limit.rlim_cur) + " may be open at once, " +
           std::to_string(open) + " are)";
}

std::string ScarceMemory() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    // The first field of statm is the address space's size in pages.
    std::uint64_t pages = 0;
    if (!(std::ifstream("/proc/self/statm") >> pages)) return "";
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    if (used + kBytesToStart <= limit.rlim_cur) return "";
    return "too little memory (the address space is limited to " +
           std::to_string(limit.rlim_cur / kMegabyte) + " MB, " + std::to_string(used / kMegabyte) +
           " MB of it in use)";
}

}  // namespace

std::string ScarceResources() {
    const std::string files = ScarceFiles();
    const std::string memory = ScarceMemory();
    return files.empty() || memory.empty() ? files + memory : files + " and " + memory;
}

}  // namespace zenk
