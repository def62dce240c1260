// SPDX-License-Identifier: Zlib
// What the process is short of: nothing under the usual limits; files or memory, by name and
// with the figures, under tight ones. Each tight case runs in a child of its own (a death test),
// so that the limits stay there.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/os/Scarcity.h"

namespace zenk::testing {
namespace {

[[noreturn]] void SayAndExit(const std::string& said) {
    std::fprintf(stderr, "said: %s\n", said.c_str());
    std::exit(0);
}

void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) std::abort();
}

TEST(ScarcityTest, NothingIsScarceUnderTheUsualLimits) { EXPECT_EQ(ScarceResources(), ""); }

TEST(ScarcityTest, TooFewFilesAreNamedWithTheLimitAndTheCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Limit(RLIMIT_NOFILE, 8);
            SayAndExit(ScarceResources());
        },
        ::testing::ExitedWithCode(0),
        "said: too few files \\(8 may be open at once, [0-9] are\\)\n");
}

TEST(ScarcityTest, TooLittleAddressSpaceIsNamedInMegabytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rlimit current{};
    getrlimit(RLIMIT_AS, &current);
    // The sanitizers reserve terabytes of address space up front: no limit is possible there.
    if (current.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "the address space is limited already";
    EXPECT_EXIT(
        {
            std::FILE* const statm = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::abort();
            std::fclose(statm);
            // Room for what is mapped now and a little more, not for a windowing library.
            Limit(RLIMIT_AS, pages * sysconf(_SC_PAGESIZE) + (8u << 20));
            SayAndExit(ScarceResources());
        },
        ::testing::ExitedWithCode(0),
        "said: too little memory \\(the address space is limited to [0-9]+ MB, [0-9]+ MB of it in "
        "use\\)\n");
}

}  // namespace
}  // namespace zenk::testing
