// SPDX-License-Identifier: Zlib
#include "host/headless/HeadlessHost.h"

#include <cstring>

namespace zenk {

// Runs the host interface with no screen, real clock or sleeping: calls act on plain members that
// a driver sets up and reads back. Messages come from a queue, time from counters that step on
// being read, and pages, error boxes and waits are counted or recorded. Hooks give the driver
// control in the middle of a poll, a present or an error box, and failure flags make window, full
// screen, surface or present calls report failure.
HeadlessHost::HeadlessHost(std::string executablePath)
    : executablePath_(std::move(executablePath)) {}

HeadlessHost::~HeadlessHost() = default;

WindowHandle HeadlessHost::MakeWindow(const WindowSettings& settings) {
    // Kept before the failure check, so a refused window still leaves its settings on record.
    windowSettings_ = settings;
    if (windowFails_) return 0;
    window_ = 1;
    return window_;
}

void HeadlessHost::EndWindow(WindowHandle window) {
    if (window == window_) window_ = 0;
}

bool HeadlessHost::PollEvent(HostMessage& message) {
    // The hook runs before the queue is looked at, so a message it queues is returned by this same
    // call.
    if (pollHook_) pollHook_();
    if (messages_.empty()) return false;
    message = messages_.front();
    messages_.pop_front();
    return true;
}

// Nothing outside the driver can wake a headless loop, so waiting is one more poll.
void HeadlessHost::WaitEvent() {
    ++waits_;
    if (pollHook_) pollHook_();
}

// The clock moves only when the driver moves it, so an idle wait has nothing to wait for.
void HeadlessHost::WaitIdle() { ++idleWaits_; }

bool HeadlessHost::KeyIsDown(std::int32_t virtualKey) const { return keys_.IsDown(virtualKey); }

bool HeadlessHost::KeyPressedSinceLastQuery(std::int32_t virtualKey) {
    return keys_.TakePressed(virtualKey);
}

std::uint32_t HeadlessHost::Milliseconds() {
    // The caller gets the value from before the step: at 100 with a step of 5, successive reads
    // give 100, 105, 110.
    const std::uint32_t now = milliseconds_;
    milliseconds_ += millisecondsStep_;
    return now;
}

std::int64_t HeadlessHost::CounterFrequency() const { return counterFrequency_; }

std::int64_t HeadlessHost::Counter() {
    const std::int64_t now = counter_;
    counter_ += counterStep_;
    return now;
}

void HeadlessHost::Beep() { ++beeps_; }

void HeadlessHost::ShowError(const std::string& caption, const std::string& text,
                             const std::string& cause) {
    errorBoxes_.push_back({caption, text, cause});
    if (errorHook_) errorHook_(errorBoxes_.back());
}

bool HeadlessHost::EnterFullScreen(WindowHandle window, std::int32_t, std::int32_t) {
    // With no window open window_ is 0 too, so a zero handle would match without its own test.
    if (fullScreenFails_ || window == 0 || window != window_) return false;
    fullScreen_ = true;
    return true;
}

void HeadlessHost::LeaveFullScreen() { fullScreen_ = false; }

bool HeadlessHost::Present(const Page& page) {
    // A lost present is neither counted, hooked nor captured; this lasts until RestorePresentation
    // clears the flag.
    if (presentationLost_) return false;
    ++presents_;
    if (presentHook_) presentHook_(page);
    if (keepPages_) {
        CapturedPage& copy = pages_.emplace_back();
        copy.width = page.width;
        copy.height = page.height;
        copy.palette = *page.palette;
        copy.pixels.resize(static_cast<std::size_t>(page.width) *
                           static_cast<std::size_t>(page.height));
        // Row by row, since the source's pitch may differ from its width while the copy is packed:
        // at width 320 and pitch 384, row 2 goes from offset 768 to 640.
        for (std::int32_t y = 0; y < page.height; ++y) {
            std::memcpy(copy.pixels.data() + static_cast<std::size_t>(y) * page.width,
                        page.pixels + static_cast<std::ptrdiff_t>(y) * page.pitch,
                        static_cast<std::size_t>(page.width));
        }
    }
    return true;
}

bool HeadlessHost::RestorePresentation() {
    ++restores_;
    presentationLost_ = false;
    return true;
}

bool HeadlessHost::AllowSurface(std::int64_t) {
    // Counted first, so the number compared includes this request: with 2 already made, a
    // failingSurfaceRequest_ of 3 refuses this one and lets the next through.
    ++surfaceRequests_;
    return !surfacesFail_ && surfaceRequests_ != failingSurfaceRequest_;
}

std::int32_t HeadlessHost::DesktopBitsPerPixel() const { return desktopBits_; }

std::string HeadlessHost::ExecutablePath() const { return executablePath_; }

}  // namespace zenk
