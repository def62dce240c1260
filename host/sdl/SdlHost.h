// SPDX-License-Identifier: Zlib
#pragma once
// The real desktop, on SDL2. Full screen takes the display at the nearest mode and shows the
// page whole, through the presenter it chooses then (SdlPresenter.h), said on stderr in one
// line where the settings are verbose or ZENK_PRESENT is set. Where the settings ask for a
// window, full screen shows the page in the game's window made ordinary (decorated, resizable,
// at a whole scale) and takes nothing. Gamepads press the arrow keys and Escape (SdlGamepad.cpp)
// through the keyboard's key state. A window-manager close request, Alt+F4 in the window (which no
// window manager may be there to turn into one), and SIGTERM, SIGINT or SIGHUP once constructed,
// arrive as HostMessage::CloseRequest (host/os/EndSignals.h). The error box is SDL's where a window
// manager gives it the keyboard, else one drawn in the window (DrawnBox.h), its text on stderr
// too; with ZENK_NO_MESSAGE_BOX set only there. The dead end is the drawn box in the window
// made ordinary; with ZENK_NO_MESSAGE_BOX set it ends the program at once. One window at a time:
// a second MakeWindow returns 0.

#include <memory>
#include <stdexcept>
#include <string>

#include "host/DesktopSettings.h"
#include "host/Host.h"

namespace zenk {

class SdlHost : public Host {
public:
    // Thrown by the constructor when the program cannot run at all (no display that shows
    // pictures, unless SDL_VIDEODRIVER names one; no executable's folder); the message says why.
    class StartFailure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // No display can be opened; the message says which reason and how to get one.
    class NoDisplay : public StartFailure {
    public:
        using StartFailure::StartFailure;
    };
    // The executable's folder, where the pictures lie, cannot be found.
    class NoProgramFolder : public StartFailure {
    public:
        using StartFailure::StartFailure;
    };

    explicit SdlHost(const DesktopSettings& settings = {});
    ~SdlHost() override;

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
    bool ShowDeadEnd(const std::string& caption, const std::string& text) override;
    bool EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) override;
    void LeaveFullScreen() override;
    bool Present(const Page& page) override;
    bool RestorePresentation() override;
    [[nodiscard]] std::int32_t DesktopBitsPerPixel() const override;
    [[nodiscard]] std::string ExecutablePath() const override;

    // What the program returns once the game has ended: 0, 1 after a dead end, or 128 + the
    // number of the signal that ended it.
    [[nodiscard]] int ExitStatus() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zenk
