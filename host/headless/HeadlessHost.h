// SPDX-License-Identifier: Zlib
#pragma once
// A host without a window, driven by hand: what tests and zenk-replay run the unchanged game on.
//
// Its clock and counter only move when told to (or by a fixed step at every clock reading),
// keys are pressed and released by the driver, every page the display presents is handed to a
// hook and optionally kept, beeps are counted and error boxes recorded instead of shown. The
// primary surface can be made to report itself lost, and window creation and surface creation
// can be made to fail.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "host/KeyLatch.h"

namespace zenk {

class HeadlessHost final : public Host {
public:
    struct ErrorBox {
        std::string caption;
        std::string text;
        std::string cause;
    };
    // A presented page, copied: width x height bytes, no padding, and its palette.
    struct CapturedPage {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> pixels;
        PaletteRgb palette{};
        [[nodiscard]] std::uint8_t At(std::int32_t x, std::int32_t y) const {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
        }
    };

    explicit HeadlessHost(std::string executablePath = "/opt/zenk/Salvek1");
    ~HeadlessHost() override;

    // --- what the driver sets ---
    void SetMilliseconds(std::uint32_t now) { milliseconds_ = now; }
    void AdvanceMilliseconds(std::uint32_t by) { milliseconds_ += by; }
    // Added to the clock after every reading, so a polling loop sees time pass.
    void SetMillisecondsStep(std::uint32_t step) { millisecondsStep_ = step; }
    void SetCounter(std::int64_t ticks) { counter_ = ticks; }
    void SetCounterFrequency(std::int64_t ticksPerSecond) { counterFrequency_ = ticksPerSecond; }
    // Added to the counter after every reading.
    void SetCounterStep(std::int64_t step) { counterStep_ = step; }
    void PressKey(std::int32_t virtualKey) { keys_.Press(virtualKey); }
    void ReleaseKey(std::int32_t virtualKey) { keys_.Release(virtualKey); }
    void ReleaseAllKeys() { keys_.ReleaseAll(); }
    void Queue(HostMessage message) { messages_.push_back(message); }
    void SetPresentationLost(bool lost) { presentationLost_ = lost; }
    void SetWindowFails(bool fails) { windowFails_ = fails; }
    void SetFullScreenFails(bool fails) { fullScreenFails_ = fails; }
    // Every surface request refused, or only the nth (1 for the first of the host's life; 0 for
    // none). One CreateSurface is one request: a flipping primary asks once for both pages.
    void SetSurfaceFails(bool fails) { surfacesFail_ = fails; }
    void FailSurfaceRequest(int n) { failingSurfaceRequest_ = n; }
    void SetDesktopBitsPerPixel(std::int32_t bits) { desktopBits_ = bits; }
    void SetExecutablePath(std::string path) { executablePath_ = std::move(path); }
    // Keep a copy of every presented page in Pages() (on by default).
    void SetKeepPages(bool keep) { keepPages_ = keep; }
    // Called at every PollEvent: the driver's chance to act between the loop's steps.
    void SetPollHook(std::function<void()> hook) { pollHook_ = std::move(hook); }
    // Called at every error box, as it would be shown.
    void SetErrorHook(std::function<void(const ErrorBox&)> hook) { errorHook_ = std::move(hook); }
    // Called at every successful Present, with the page as the screen shows it.
    void SetPresentHook(std::function<void(const Page&)> hook) { presentHook_ = std::move(hook); }

    // --- what the driver reads ---
    [[nodiscard]] int Beeps() const { return beeps_; }
    [[nodiscard]] const std::vector<ErrorBox>& ErrorBoxes() const { return errorBoxes_; }
    [[nodiscard]] const std::vector<CapturedPage>& Pages() const { return pages_; }
    [[nodiscard]] int Presents() const { return presents_; }
    [[nodiscard]] int Waits() const { return waits_; }
    [[nodiscard]] int IdleWaits() const { return idleWaits_; }
    [[nodiscard]] int Restores() const { return restores_; }
    [[nodiscard]] int SurfaceRequests() const { return surfaceRequests_; }
    [[nodiscard]] bool FullScreen() const { return fullScreen_; }
    [[nodiscard]] bool WindowOpen() const { return window_ != 0; }
    [[nodiscard]] const WindowSettings& LastWindowSettings() const { return windowSettings_; }

    // --- Host ---
    WindowHandle MakeWindow(const WindowSettings& settings) override;
    void EndWindow(WindowHandle window) override;
    bool PollEvent(HostMessage& message) override;
    void WaitEvent() override;
    void WaitIdle() override;
    [[nodiscard]] bool KeyIsDown(std::int32_t virtualKey) const override;
    bool KeyPressedSinceLastQuery(std::int32_t virtualKey) override;
    std::uint32_t Milliseconds() override;
    [[nodiscard]] std::int64_t CounterFrequency() const override;
    std::int64_t Counter() override;
    void Beep() override;
    void ShowError(const std::string& caption, const std::string& text,
                   const std::string& cause) override;
    bool EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) override;
    void LeaveFullScreen() override;
    bool Present(const Page& page) override;
    bool RestorePresentation() override;
    bool AllowSurface(std::int64_t bytes) override;
    [[nodiscard]] std::int32_t DesktopBitsPerPixel() const override;
    [[nodiscard]] std::string ExecutablePath() const override;

private:
    std::string executablePath_;
    std::uint32_t milliseconds_ = 0;
    std::uint32_t millisecondsStep_ = 0;
    std::int64_t counter_ = 0;
    std::int64_t counterFrequency_ = 1'000'000;
    std::int64_t counterStep_ = 0;
    KeyLatch keys_;
    std::deque<HostMessage> messages_;
    bool presentationLost_ = false;
    bool windowFails_ = false;
    bool fullScreenFails_ = false;
    bool surfacesFail_ = false;
    int failingSurfaceRequest_ = 0;  // 0: none
    bool fullScreen_ = false;
    bool keepPages_ = true;
    std::int32_t desktopBits_ = 32;
    WindowHandle window_ = 0;
    WindowSettings windowSettings_;
    std::function<void()> pollHook_;
    std::function<void(const Page&)> presentHook_;
    std::function<void(const ErrorBox&)> errorHook_;
    int beeps_ = 0;
    int presents_ = 0;
    int waits_ = 0;
    int idleWaits_ = 0;
    int restores_ = 0;
    int surfaceRequests_ = 0;
    std::vector<ErrorBox> errorBoxes_;
    std::vector<CapturedPage> pages_;
};

}  // namespace zenk
