// SPDX-License-Identifier: Zlib
#pragma once
// The one seam between Zenk and the machine it runs on: window, keyboard, clocks, sound, message
// boxes and the screen itself. The game, the sprite engine, the display and the platform
// stand-ins see only this class. Exactly one host lives at a time, reachable as Host::Current():
// the platform's calls take no machine argument, so each asks for the current host when it
// acts, and the program that made the host (the game's main, a test, a tool) decides which.

#include <cstdint>
#include <string>

#include "host/Page.h"

namespace zenk {

// Opaque window identity handed to the display; 0 means "no window".
using WindowHandle = std::uintptr_t;

// The keys hosts report, by the platform's virtual-key numbers; any number below Count is a key.
namespace Key {
inline constexpr std::int32_t Escape = 0x1B;
inline constexpr std::int32_t Left = 0x25;
inline constexpr std::int32_t Up = 0x26;
inline constexpr std::int32_t Right = 0x27;
inline constexpr std::int32_t Down = 0x28;
inline constexpr std::int32_t Count = 256;
}  // namespace Key

// How a window looks when it is first made.
struct WindowSettings {
    std::string caption;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    bool borderless = false;
    bool stayOnTop = false;
    bool cursorVisible = true;
};

// What the message loop hears from the host. Keys are not messages: they are read as state.
enum class HostMessage {
    CloseRequest,  // the user or the system asks the window to close (Alt+F4, SIGTERM)
};

class Host {
public:
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host();

    // The host that lives now. Calling it while none lives is a programming error.
    [[nodiscard]] static Host& Current();

    // Window. MakeWindow returns 0 when no window can be made.
    virtual WindowHandle MakeWindow(const WindowSettings& settings) = 0;
    virtual void EndWindow(WindowHandle window) = 0;

    // Messages. PollEvent takes the next pending message, if any, without waiting;
    // WaitEvent sleeps until something happens (a message, a key, a focus change).
    virtual bool PollEvent(HostMessage& message) = 0;
    virtual void WaitEvent() = 0;
    // The loop's pause when an idle handler wants to be called again: returns at the next
    // message or when the handler's next frame can be due, whichever comes first, so an idle
    // loop that polls a millisecond clock keeps no core busy. The host learns when that is from
    // the pages presented (host/IdleCadence.h); while it cannot tell, about when Milliseconds()
    // next changes (a browser's timer may return a tick late). A host whose clock only moves by
    // hand returns at once.
    virtual void WaitIdle() = 0;

    // Keyboard: whether the key is held now, and whether it went down since the last call
    // of KeyPressedSinceLastQuery for that key (the call clears that record).
    [[nodiscard]] virtual bool KeyIsDown(std::int32_t virtualKey) const = 0;
    virtual bool KeyPressedSinceLastQuery(std::int32_t virtualKey) = 0;

    // Clocks. Milliseconds wraps at 2^32. The counter is steady and runs at CounterFrequency
    // ticks per second.
    virtual std::uint32_t Milliseconds() = 0;
    [[nodiscard]] virtual std::int64_t CounterFrequency() const = 0;
    virtual std::int64_t Counter() = 0;

    virtual void Beep() = 0;
    // A modal error box with one OK button; returns when the user has dismissed it, or when a
    // close request (a signal, the window manager) has ended it: PollEvent then hands that on.
    // `cause` says in words why the error happened (empty where nothing more is known); it goes
    // where the host reports errors besides the box, never into the box itself.
    virtual void ShowError(const std::string& caption, const std::string& text,
                           const std::string& cause) = 0;
    // The program cannot go on: its main form failed to start and left nothing running, after
    // the error box. Leaves full screen and shows `text` in an ordinary window until the user
    // ends it (Escape, Enter, the close button) or a close request does; the program then ends
    // with a failure status. False where the host has no such window, and the loop goes on.
    virtual bool ShowDeadEnd(const std::string& /*caption*/, const std::string& /*text*/) {
        return false;
    }

    // Screen. EnterFullScreen makes the window take the whole display at width x height;
    // LeaveFullScreen gives the display back. Present shows a page once and returns false,
    // showing nothing, while the presentation target is lost (minimised, device reset);
    // RestorePresentation returns true once it is usable again.
    virtual bool EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) = 0;
    virtual void LeaveFullScreen() = 0;
    virtual bool Present(const Page& page) = 0;
    virtual bool RestorePresentation() = 0;
    // Display memory: whether the display may make a surface of `bytes` pixel bytes now. A
    // refused surface is not made and its creation reports the display out of memory. Surfaces
    // live in the process's own memory, so a host refuses only when told to fail.
    virtual bool AllowSurface(std::int64_t /*bytes*/) { return true; }

    // Facts of the machine at start-up.
    [[nodiscard]] virtual std::int32_t DesktopBitsPerPixel() const = 0;
    [[nodiscard]] virtual std::string ExecutablePath() const = 0;

protected:
    Host();
};

// An error box as one line of text, for the places that report it besides the box (stderr, a
// tool's output): "CAPTION: TEXT", and the cause after it in brackets where there is one.
[[nodiscard]] std::string ErrorLine(const std::string& caption, const std::string& text,
                                    const std::string& cause);

}  // namespace zenk
