// SPDX-License-Identifier: Zlib
#include "host/EndGrace.h"

#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace zenk {

namespace {

// The share of the grace period kept for giving the display back: a server that answers at
// all does so in milliseconds, and the loop gets the rest.
constexpr int kGiveBackFifths = 1;

}  // namespace

EndGrace::EndGrace(EndSignals::Listener listener, std::chrono::milliseconds grace)
    : listener_(std::move(listener)), grace_(grace) {}

void EndGrace::Answer(int status) {
    {
        const std::lock_guard lock(mutex_);
        heard_ = false;
    }
    if (listener_.hear) listener_.hear();
    if (!WaitHeard()) Abandon(status);
}

void EndGrace::Heard() {
    {
        const std::lock_guard lock(mutex_);
        heard_ = true;
    }
    changed_.notify_all();
}

void EndGrace::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool EndGrace::Stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
}

bool EndGrace::WaitHeard() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, grace_ - GiveBackTime(), [this] { return heard_ || stopping_; });
}

std::chrono::milliseconds EndGrace::GiveBackTime() const { return grace_ * kGiveBackFifths / 5; }

// The giving back may itself hang in the library that holds the program up, so it gets its own
// thread, and the exit follows at the end of the grace period at the latest. _Exit: nothing of
// the stuck program's may run on the way out.
void EndGrace::Abandon(int status) {
    if (listener_.abandon) {
        std::packaged_task<void()> giveBack(listener_.abandon);
        const std::future<void> done = giveBack.get_future();
        std::thread(std::move(giveBack)).detach();
        done.wait_for(GiveBackTime());
    }
    std::_Exit(status);
}

}  // namespace zenk
