// SPDX-License-Identifier: Zlib
// A question answered apart: the answer comes back; what the question changes, throws, crashes
// on or hangs in stays in its own process, and the deadline holds.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/os/QuestionApart.h"

namespace zenk::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Far longer than a fork and an answer take, even on a loaded machine.
constexpr seconds kPatience{60};

// Set to 1 by a question and read by the asker, where it must still be 0.
int gTouched = 0;

// Asks once and gives up the process on return, since the local owner is destroyed here. The
// deadline is a point in time, taken only after construction, so time spent constructing does not
// count against the patience.
std::optional<std::string> Ask(std::function<std::string()> question, Clock::duration patience,
                               std::string& why) {
    QuestionApart apart(std::move(question));
    return apart.Answer(Clock::now() + patience, why);
}

TEST(QuestionApartTest, TheAnswerComesBackAndWhatTheQuestionChangesStaysApart) {
    std::string why;
    const auto answer = Ask(
        [] {
            gTouched = 1;
            std::fputs("said on the copy's stderr\n", stderr);
            // The length is spelled out because the text holds a null: 8 characters, the null and
            // 6 more make 15. Without it the string would stop after the eighth, and a cut at the
            // null on the way back would go unnoticed.
            return std::string("llvmpipe\0(LLVM)", 15);
        },
        kPatience, why);
    ASSERT_TRUE(answer.has_value()) << why;
    EXPECT_EQ(*answer, std::string("llvmpipe\0(LLVM)", 15));
    EXPECT_EQ(gTouched, 0);
}

TEST(QuestionApartTest, AnEmptyAnswerIsAnAnswer) {
    std::string why;
    // Comparing the optional with a string fails if it holds nothing, so this tells an empty
    // answer from none.
    EXPECT_EQ(Ask([] { return std::string(); }, kPatience, why), std::string());
}

TEST(QuestionApartTest, ALongAnswerIsCutAtItsPage) {
    std::string why;
    const auto answer = Ask([] { return std::string(100'000, 'x'); }, kPatience, why);
    ASSERT_TRUE(answer.has_value()) << why;
    // The exact cut is left open between these bounds; the comparison below then uses the length
    // received, to show that what came back is an unbroken run of the original text.
    EXPECT_GT(answer->size(), 1000u);
    EXPECT_LT(answer->size(), 4096u);
    EXPECT_EQ(*answer, std::string(answer->size(), 'x'));
}

TEST(QuestionApartTest, ACrashIsNoAnswer) {
    std::string why;
    const auto answer = Ask(
        // Not SIGSEGV: the sanitizers catch that one and exit with a status.
        []() -> std::string { std::abort(); }, kPatience, why);
    EXPECT_FALSE(answer.has_value());
    // Finding the text at position 0 makes this a prefix check, leaving open the description that
    // follows the bracket.
    EXPECT_EQ(why.rfind("ended on signal " + std::to_string(SIGABRT) + " (", 0), 0u) << why;
}

TEST(QuestionApartTest, AThrowIsNoAnswerAndDoesNotUnwindIntoTheAsker) {
    std::string why;
    const auto answer =
        Ask([]() -> std::string { throw std::runtime_error("no"); }, kPatience, why);
    EXPECT_FALSE(answer.has_value());
    // The exception becomes an exit status in the question's process; its own message, "no", does
    // not reach the asker.
    EXPECT_EQ(why, "ended with status 1 and no answer");
}

TEST(QuestionApartTest, AHangEndsAtTheDeadline) {
    std::string why;
    const auto start = Clock::now();
    const auto answer = Ask(
        [] {
            std::this_thread::sleep_for(kPatience);
            return std::string("late");
        },
        std::chrono::milliseconds(100), why);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(why, "gave no answer in time");
    // The question sleeps for 60 seconds and the deadline is 100 ms away, so finishing within 30
    // shows that the asker did not wait for the sleep, with ample room for a slow machine.
    EXPECT_LT(Clock::now() - start, kPatience / 2);
}

TEST(QuestionApartTest, ALaterCallSaysTheSameAtOnce) {
    QuestionApart apart([] { return std::string("llvmpipe"); });
    std::string why;
    ASSERT_EQ(apart.Answer(Clock::now() + kPatience, why), "llvmpipe") << why;
    // The deadline is already reached, so the answer can only be the one obtained by the first
    // call.
    EXPECT_EQ(apart.Answer(Clock::now(), why), "llvmpipe");

    QuestionApart stuck([] {
        std::this_thread::sleep_for(kPatience);
        return std::string("late");
    });
    // The first call fails at once, and that failure is final: the second allows a full minute,
    // yet must not wait for "late" and return it. Clearing the reason in between proves that the
    // second call states it anew.
    EXPECT_FALSE(stuck.Answer(Clock::now(), why).has_value());
    why.clear();
    EXPECT_FALSE(stuck.Answer(Clock::now() + kPatience, why).has_value());
    EXPECT_EQ(why, "gave no answer in time");
}

TEST(QuestionApartTest, AQuestionNeverAskedForIsEndedWithItsOwner) {
    const auto start = Clock::now();
    {
        // Answer is never called, so leaving this scope is all that can end the sleeping process.
        // The time check after it fails if the destructor waits out the sleep.
        const QuestionApart apart([] {
            std::this_thread::sleep_for(kPatience);
            return std::string("late");
        });
    }
    EXPECT_LT(Clock::now() - start, kPatience / 2);
}

}  // namespace
}  // namespace zenk::testing
