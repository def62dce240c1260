#pragma once
// The browser, on Emscripten's HTML5 API: the game's page (web/) is the only window there is.
//
// The window is the page's canvas, 640 x 480 pixels that the page scales by a whole factor,
// centred on black and without smoothing. Each Present converts the 8-bit page through its
// palette into RGBA and puts it on the canvas. Full screen is the page's to ask for, on the
// first click or key (the browser grants it only then), with the Escape key kept for the game
// where the browser can lock keys; a refusal is said in the page and the game goes on in it.
// Keys come from keydown and keyup on the window (the game's keys do not scroll the page);
// losing the focus releases every key. The beep is a short tone through Web Audio. The error box
// is a modal dialog in the page with the caption and text as given, which also go to the
// console as a warning. The clocks are performance.now(): the millisecond clock counts from
// the page's start, the counter in nanoseconds (its resolution is the browser's, 5 to 100 us).
// The executable is /zenk/Salvek1 in Emscripten's file system, where the page has put the
// pictures it fetched.
//
// Yielding: the browser runs nothing else while the game's code runs, so the message loop's
// waits are where it gets control back, sleeping through Asyncify. WaitIdle sleeps a whole
// millisecond, as a task the page posts with a delay of 1 ms, which the browser
// stretches a little (to 1.6 ms in Chromium; a plain timer would wait 4 ms once timers nest);
// WaitEvent sleeps until a key or a focus change. Presentation is
// never lost: a hidden page simply is not drawn by the browser. There are no close requests:
// closing the page ends everything at once. The host goes when the game has ended, and the page
// then says so.

#include <memory>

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
    void ShowError(const std::string& caption, const std::string& text) override;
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
