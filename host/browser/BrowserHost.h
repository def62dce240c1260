// SPDX-License-Identifier: Zlib
#pragma once
// The browser, on Emscripten's HTML5 API: the window is the game's page's canvas (web/), which
// the page scales by a whole factor; full screen is the page's to ask for, at the first click or
// key. The message loop's waits are where the browser gets control back (sleeping through
// Asyncify): WaitIdle until the idle handler's next frame can be due or a key, WaitEvent until
// a key or a focus change. There are no close requests, presentation is never lost, and the
// page says when the game has ended.
// Where the page has WebGL it takes the 8-bit page and its palette as they are and draws them
// itself; elsewhere the host converts the page to RGBA for a 2D canvas. While the tab is hidden
// nothing is drawn. The page's on-screen pad and a gamepad press the same keys as the keyboard.

#include <memory>
#include <string>

#include "host/Host.h"

namespace zenk {

class BrowserHost : public Host {
public:
    BrowserHost();
    ~BrowserHost() override;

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
    [[nodiscard]] std::int32_t DesktopBitsPerPixel() const override;
    [[nodiscard]] std::string ExecutablePath() const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zenk
