// SPDX-License-Identifier: Zlib
// The end signals: straight to _exit before anyone listens, to the listener afterwards, the
// immediate exit when the loop never hears, and forked children that end with the program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include "host/os/EndSignals.h"

namespace zenk::testing {
namespace {

using std::chrono::milliseconds;

// Long enough never to run out in a test that expects the request to be heard.
constexpr milliseconds kLongGrace{600'000};
constexpr milliseconds kShortGrace{10};

class EndSignalsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(EndSignalsTest, BeforeListeningASignalExitsAtOnce) {
    const int signo = GetParam();
    EXPECT_EXIT(
        {
            const EndSignals signals;
            raise(signo);
            std::fputs("survived", stderr);
        },
        ::testing::ExitedWithCode(128 + signo), "^$");
}

TEST_P(EndSignalsTest, WhileListeningTheListenerHearsItAndTheProgramGoesOn) {
    const int signo = GetParam();
    EndSignals signals;
    std::promise<std::thread::id> heard;
    signals.Listen({[&] { heard.set_value(std::this_thread::get_id()); }, [] { std::abort(); }},
                   kLongGrace);
    EXPECT_EQ(EndSignals::Received(), 0);
    EXPECT_EQ(EndSignals::ExitStatus(), 0);
    raise(signo);
    EXPECT_NE(heard.get_future().get(), std::this_thread::get_id());
    signals.Heard();
    EXPECT_EQ(EndSignals::Received(), signo);
    EXPECT_EQ(EndSignals::ExitStatus(), 128 + signo);
}

TEST_P(EndSignalsTest, WhenTheLoopNeverHearsTheDisplayIsGivenBackAndTheProgramExits) {
    const int signo = GetParam();
    EXPECT_EXIT(
        {
            EndSignals signals;
            signals.Listen({[] {}, [] { std::fputs("given back", stderr); }}, kShortGrace);
            raise(signo);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(128 + signo), "given back");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A close request the loop took before the signal (the window manager's) is no answer to it.
TEST(EndSignalsStuckTest, WhatWasHeardBeforeASignalDoesNotCountForIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);  // a watcher that took the old Heard for this signal would wait for ever
            EndSignals signals;
            signals.Listen({[] {}, [] { std::fputs("given back", stderr); }}, kShortGrace);
            signals.Heard();
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "given back");
}

TEST(EndSignalsStuckTest, AGivingBackThatHangsStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EndSignals signals;
            signals.Listen({[] {},
                            [] {
                                for (;;) pause();
                            }},
                           kShortGrace);
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(EndSignalsStuckTest, TheFirstSignalCountsAndLaterOnesAreHeardAgain) {
    EndSignals signals;
    std::promise<void> first;
    std::promise<void> second;
    int calls = 0;
    signals.Listen({[&] { (++calls == 1 ? first : second).set_value(); }, [] { std::abort(); }},
                   kLongGrace);
    raise(SIGHUP);
    first.get_future().get();
    signals.Heard();
    raise(SIGTERM);
    second.get_future().get();
    EXPECT_EQ(EndSignals::Received(), SIGHUP);
}

// Signals that keep coming while the loop has not yet heard the first fill the watcher's pipe,
// so the stop's own wake-up is lost; stopping must still end the watcher.
TEST(EndSignalsStuckTest, StoppingEndsTheWatcherWhateverSignalsFilledItsPipe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);  // a watcher that never ends would hold the join for ever
            EndSignals signals;
            std::promise<void> first;
            bool heard = false;
            signals.Listen({[&] {
                                if (!std::exchange(heard, true)) first.set_value();
                            },
                            [] {}},
                           kLongGrace);
            raise(SIGHUP);
            first.get_future().get();
            for (int i = 0; i < 70'000; ++i) raise(SIGHUP);
            signals.StopListening();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A child forked while the guard lives; it waits for ever unless something ends it.
pid_t ForkWaitingChild() {
    const pid_t child = fork();
    if (child == 0) {
        for (;;) pause();
    }
    return child;
}

int WaitStatus(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return status;
}

TEST(EndSignalsChildrenTest, ASignalKillsTheGuardedChildren) {
    EndSignals signals;
    std::promise<void> heard;
    signals.Listen({[&] { heard.set_value(); }, [] { std::abort(); }}, kLongGrace);
    const EndSignals::ChildGuard guard;
    const pid_t child = ForkWaitingChild();
    ASSERT_GT(child, 0);
    raise(SIGTERM);
    heard.get_future().get();
    const int status = WaitStatus(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(EndSignalsChildrenTest, AGuardedChildForkedAfterASignalNeverStarts) {
    EndSignals signals;
    std::promise<void> heard;
    signals.Listen({[&] { heard.set_value(); }, [] { std::abort(); }}, kLongGrace);
    raise(SIGINT);
    heard.get_future().get();
    const EndSignals::ChildGuard guard;
    const pid_t child = ForkWaitingChild();
    ASSERT_GT(child, 0);
    const int status = WaitStatus(child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

TEST(EndSignalsChildrenTest, ASignalToAChildEndsTheChildAlone) {
    EndSignals signals;
    signals.Listen({[] { std::abort(); }, [] { std::abort(); }}, kLongGrace);
    const pid_t child = ForkWaitingChild();
    ASSERT_GT(child, 0);
    kill(child, SIGTERM);
    const int status = WaitStatus(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(EndSignals::Received(), 0);
}

TEST(EndSignalsChildrenTest, AGuardedChildDiesWithItsParent) {
    // Forked, not run again, so that the pipe is the same on both sides.
    GTEST_FLAG_SET(death_test_style, "fast");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The death test's process forks the guarded child, tells its number, and is killed.
    EXPECT_EXIT(
        {
            const EndSignals signals;
            const EndSignals::ChildGuard guard;
            const pid_t child = ForkWaitingChild();
            [[maybe_unused]] const ssize_t written = write(pipeFds[1], &child, sizeof child);
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    close(pipeFds[1]);
    pid_t child = 0;
    ASSERT_EQ(read(pipeFds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(pipeFds[0]);
    // Not our child: it is gone once kill finds no such process, or only its zombie is left.
    for (;;) {
        if (kill(child, 0) != 0) break;
        char state = 0;
        if (FILE* stat = std::fopen(("/proc/" + std::to_string(child) + "/stat").c_str(), "r")) {
            const int got = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
            std::fclose(stat);
            if (got == 1 && state == 'Z') break;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    SUCCEED();
}

}  // namespace
}  // namespace zenk::testing
