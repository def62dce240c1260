#pragma once
// The real desktop, on SDL2. The only files of the project that include SDL are this one's
// implementation, host/Sdl* (SdlHostState.h maps them), and the benchmarks that measure
// against SDL.
//
// The window is made borderless, on top and without a pointer as the form asks; full screen
// takes the display at the nearest mode and keeps the 640 x 480 picture whole where the mode
// cannot change: a larger screen shows it scaled up by the largest whole factor, a smaller one
// scaled down by the smallest whole factor that fits, centred on black (PageConvert.h).
//
// Where the desktop has a hardware renderer (not SDL's software one, nor OpenGL on llvmpipe,
// softpipe or another software rasterizer) and the mode holds the whole page, each Present
// converts the 8-bit page through its palette into a streaming texture of the page's size and
// the graphics card scales it, nearest pixel, with vsync: a whole page at a refresh, and the
// wait for it falls inside the frame, never between frames (displays below 40 Hz, or that do
// not say their rate, go without vsync). Elsewhere each Present converts the page straight into the
// window surface's pixels, in the surface's own format (through a 32-bit staging copy where the
// screen is not 32-bit). A renderer that fails (its texture, a screen grown smaller than the page)
// hands over to the window surface for good; a lost device makes a new texture. EnterFullScreen
// says on stderr, in one line, which way it took and why ("Salvek1: presenting through the window
// surface (no hardware renderer: ...)"); the environment variable ZENK_PRESENT=renderer (any
// renderer, software ones too) or ZENK_PRESENT=surface forces the way. A window without pixels, or
// a colour-mapped 8-bit screen, whose colour map SDL cannot set, makes EnterFullScreen fail, said
// on stderr. The beep is a short tone, silent (on stderr too) where there is no audio device.
//
// The error box is SDL's message box over the game's window, centred on it, the display kept;
// where SDL cannot show one (no fonts on the X server, no message system) the host draws its
// own in the window (DrawnBox.h), in a window of its own where the game has none yet. Either is
// modal, and the game goes on once it is dismissed. The same text goes to stderr so that a user
// without a desktop still sees it; with the environment variable ZENK_NO_MESSAGE_BOX set (to
// anything) only stderr gets it, so that unattended runs never wait for a click, and so does a
// driver that shows nothing.
//
// A window-manager close request (Alt+F4) arrives as HostMessage::CloseRequest, and so do
// SIGTERM, SIGINT and SIGHUP from the end of the constructor on, also while the error box is up
// (which they close: the desktop's box lives in a child process that they kill, and that dies
// with the game in any case). Before that, up to and inside SDL_Init, and when the loop has
// not taken the request after a few seconds (the game stuck in a library call), they end the
// process at once, leaving full screen first where it was taken (EndSignals.h). Either way a
// game ended by a signal exits with 128 + the signal's number (ExitStatus), so that its caller
// learns why it ended; a game that ends itself exits with 0. The presentation counts as lost
// while the full-screen window is minimised or hidden; an uncovered full-screen window shows
// its last page again.
// Between frames WaitIdle returns at the X server's next word or the clock's next millisecond,
// and the thread that made the host waits with a timer slack of 1 us rather than the kernel's
// 50, which every frame would start late by.
// One window at a time: a second MakeWindow returns 0. Without a display the constructor
// throws rather than run on SDL's drivers that show nothing (unless SDL_VIDEODRIVER names one);
// an X display that DISPLAY names is asked first whether it answers (DisplayProbe.h), so that
// a dead one is reported instead of waited for. The executable's path is found once, at
// construction (ExecutableFile.h); without it the constructor throws before taking anything.

#include <memory>
#include <stdexcept>
#include <string>

#include "host/Host.h"

namespace zenk {

class SdlHost : public Host {
public:
    // Thrown by the constructor when the program cannot run at all; the message says why.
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

    SdlHost();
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
    void ShowError(const std::string& caption, const std::string& text) override;
    bool EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) override;
    void LeaveFullScreen() override;
    bool Present(const Page& page) override;
    bool RestorePresentation() override;
    [[nodiscard]] std::int32_t DesktopBitsPerPixel() const override;
    [[nodiscard]] std::string ExecutablePath() const override;

    // What the program returns once the game has ended: 0, or 128 + the number of the signal
    // that ended it.
    [[nodiscard]] int ExitStatus() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zenk
