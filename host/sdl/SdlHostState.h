// SPDX-License-Identifier: Zlib
#pragma once
// What the SDL host's files share: the host's state, split by concern, and the helpers more
// than one of them needs. Included only by the SDL host's own files.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/IdleCadence.h"
#include "host/KeyLatch.h"
#include "host/os/EndSignals.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlPresenter.h"

namespace zenk {

namespace sdlhost {

using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady, "the counter and the millisecond clock must never go back");

// The display's failures are the host's to report: the game shows no messages of its own, so
// a user whose desktop refuses the window or the mode learns why here, once.
void SayWhyNot(const char* what);

// Alt+F4, which closes any window on the original's desktop: the host takes it as a close
// request itself, since without a window manager nobody else would.
[[nodiscard]] bool IsCloseKey(const SDL_KeyboardEvent& key);

// Whether SDL's video driver shows anything (its offscreen and dummy drivers do not).
[[nodiscard]] bool ShowsPictures(const std::string& videoDriver);

// Whether a pump of SDL's events is due at all: under X every event arrives on the server's
// socket, so the loop pumps only when that may have something for it.
class EventPump {
public:
    // Follows the window's display server; without a socket to watch every pump is due.
    void Follow(SDL_Window* window);
    // The host called the display server, which may have read events into its client's queue.
    void CallsMade() { callsMade_ = true; }
    // Another thread pushed an event into SDL's queue.
    void Pushed() { pushed_ = true; }
    [[nodiscard]] bool Due();
    // A pump begins now.
    void Begin();
    // The pump returned, with events still in SDL's queue or not.
    void End(bool eventsLeft) { queueLeft_ = eventsLeft; }
    // Until `until` or the server's next word, without pumping, and no longer than the next
    // pump that is due regardless; false at once where there is no socket to wait on.
    bool WaitForServer(Clock::time_point until);

private:
    int socket_ = -1;                  // the X server's; -1 on other video drivers
    bool callsMade_ = true;            // since the last pump
    bool queueLeft_ = false;           // the last pump returned with events still queued
    std::atomic<bool> pushed_{false};  // since the last Due
    bool socketQuiet_ = false;         // the idle wait that just ended heard nothing
    Clock::time_point last_;           // the last pump's start
};

// The beep: a short tone through SDL's audio, opened at the first beep.
class Beeper {
public:
    void Beep();
    // Before SDL_Quit.
    void Close();

private:
    bool Open();

    bool tried_ = false;           // audio is opened once
    SDL_AudioDeviceID audio_ = 0;  // 0 where there is no audio device
    std::vector<Sint16> tone_;     // mono; SDL converts it
};

// The gamepads (SdlGamepad.cpp): each pad's d-pad and left stick press the arrow keys and its
// Back button Escape, into the keyboard's latch as one more source of the same keys. A key is
// held for the pads while any pad holds it; a pad that goes lets go of what it held.
class Gamepads {
public:
    // Starts SDL's game controllers; where they cannot start there are simply no pads.
    void Open();
    // Before SDL_Quit.
    void Close();
    // Follows the event where it is a pad's.
    void Handle(const SDL_Event& event, KeyLatch& keys);
    // What the pads held is let go (the window lost the focus, where SDL stops hearing them):
    // a key still held counts again at its next press.
    void Forget();

private:
    struct Pad {
        SDL_GameController* controller = nullptr;  // owned
        SDL_JoystickID id = -1;
        std::uint8_t buttons = 0;  // the keys its buttons hold, a bit each (SdlGamepad.cpp)
        int stickX = 0;            // the left stick's direction: -1, 0 or 1 on each axis
        int stickY = 0;
    };
    void Add(int deviceIndex);
    void Remove(SDL_JoystickID id);
    Pad* Find(SDL_JoystickID id);
    // Gives the latch the keys the pads hold together now.
    void Follow(KeyLatch& keys);

    bool open_ = false;
    std::vector<Pad> pads_;
    std::uint8_t held_ = 0;  // the keys the latch holds for the pads, a bit each
};

}  // namespace sdlhost

struct SdlHost::State {
    std::optional<HostMessage> Handle(const SDL_Event& event);
    // Handles an event heard while waiting; a close request waits for the next PollEvent.
    void Keep(const SDL_Event& event) {
        if (Handle(event) == HostMessage::CloseRequest) ++pendingCloses;
    }
    bool TakeDisplay(int display, const SDL_DisplayMode& mode);
    // Where the settings ask for a window: sizes it to the page at its scale and centres it on
    // `display`; the window's area, as the mode a presenter is opened for.
    SDL_DisplayMode ShowInWindow(int display, int width, int height);
    // The screen became `screen` (the X root's rectangle): a window that holds the display
    // covers what is left of it, and its presenter shows the page whole there.
    void ScreenChanged(const SDL_Rect& screen);
    void GiveBackDisplay();
    bool ShowDesktopBox(const std::string& caption, const std::string& text);
    void ShowDrawnBox(const std::string& caption, const std::string& text);
    bool RunDrawnBox(SDL_Window* target, const std::string& caption, const std::string& text);

    // First, so that the signals are caught before SDL_Init and until SDL_Quit is over.
    EndSignals signals;
    DesktopSettings settings;      // the player's, from the command line
    std::string executable;        // found at start-up
    std::int32_t desktopBits = 0;  // read at start-up
    int failureStatus = 0;         // 1 once the program ended at a dead end

    // The window and full screen.
    SDL_Window* window = nullptr;               // owned; the one window
    std::atomic<SDL_Window*> takenBy{nullptr};  // the window while it holds the display
    SDL_Rect windowed{};                        // where the window was before it took the display
    int takenDisplay = 0;                       // the display it holds
    bool fullScreen = false;  // as the game sees it: pages are shown, in a window or not
    bool lost = false;        // Present shows nothing until RestorePresentation

    // How pages reach the screen: set while in full screen.
    std::unique_ptr<sdlhost::Presenter> presenter;
    sdlhost::RendererSurvey noHardware;  // started before SDL was

    // Events.
    KeyLatch keys;
    int pendingCloses = 0;  // close requests WaitEvent heard, for PollEvent
    sdlhost::EventPump pump;
    IdleCadence cadence;  // when the idle wait ends

    sdlhost::Beeper beeper;
    sdlhost::Gamepads pads;
};

}  // namespace zenk
