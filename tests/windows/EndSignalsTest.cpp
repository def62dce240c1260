// SPDX-License-Identifier: Zlib
// Windows' end of the session goes to the listener, on a thread of the watcher's, and ends the
// program with SIGTERM's status; a request the loop never hears gives the display back and ends
// the program. (A console's Ctrl+C and Ctrl+Break take the same path from their handler, but
// Wine delivers no console event that a test can raise.) The watcher's window is a top-level
// one, which Wine makes only on a display: the tests run on Xvfb.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "host/os/EndSignals.h"

namespace zenk::testing {
namespace {

using std::chrono::milliseconds;

// Long enough never to run out in a test that expects the request to be heard.
constexpr milliseconds kLongGrace{600'000};
constexpr milliseconds kShortGrace{10};

// Ends the session as Windows does, once the watcher's thread has made its window; false where
// no window came.
bool EndSession() {
    for (int tries = 0; tries < 500; ++tries) {
        if (const HWND window = FindWindowW(L"ZenkEndSignals", nullptr))
            return PostMessageW(window, WM_QUERYENDSESSION, 0, 0) != 0 &&
                   PostMessageW(window, WM_ENDSESSION, TRUE, 0) != 0;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

TEST(SessionEndTest, WhileListeningTheListenerHearsItAndTheProgramGoesOn) {
    EndSignals signals;
    std::promise<std::thread::id> heard;
    signals.Listen({[&] { heard.set_value(std::this_thread::get_id()); }, [] { std::abort(); }},
                   kLongGrace);
    EXPECT_EQ(EndSignals::Received(), 0);
    ASSERT_TRUE(EndSession());
    EXPECT_NE(heard.get_future().get(), std::this_thread::get_id());
    signals.Heard();
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
    EXPECT_EQ(EndSignals::ExitStatus(), 128 + SIGTERM);
    // The session's answer waits for the shutdown, which begins here: the watcher is let go.
    signals.StopListening();
}

TEST(SessionEndTest, WhenTheLoopNeverHearsTheDisplayIsGivenBackAndTheProgramExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EndSignals signals;
            signals.Listen({[] {}, [] { std::fputs("given back", stderr); }}, kShortGrace);
            if (EndSession()) std::this_thread::sleep_for(milliseconds(10'000));
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "given back");
}

}  // namespace
}  // namespace zenk::testing
