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

}  // namespace sdlhost

struct SdlHost::State {
    std::optional<HostMessage> Handle(const SDL_Event& event);
    // Handles an event heard while waiting; a close request waits for the next PollEvent.
    void Keep(const SDL_Event& event) {
        if (Handle(event) == HostMessage::CloseRequest) ++pendingCloses;
    }
    bool TakeDisplay(int display, const SDL_DisplayMode& mode);
    // The screen became `screen` (the X root's rectangle): a window that holds the display
    // covers what is left of it, and its presenter shows the page whole there.
    void ScreenChanged(const SDL_Rect& screen);
    void GiveBackDisplay();
    bool ShowDesktopBox(const std::string& caption, const std::string& text);
    void ShowDrawnBox(const std::string& caption, const std::string& text);
    bool RunDrawnBox(SDL_Window* target, const std::string& caption, const std::string& text);

    // First, so that the signals are caught before SDL_Init and until SDL_Quit is over.
    EndSignals signals;
    std::string executable;        // found at start-up
    std::int32_t desktopBits = 0;  // read at start-up
    int failureStatus = 0;         // 1 once the program ended at a dead end

    // The window and full screen.
    SDL_Window* window = nullptr;               // owned; the one window
    std::atomic<SDL_Window*> takenBy{nullptr};  // the window while it holds the display
    SDL_Rect windowed{};                        // where the window was before it took the display
    int takenDisplay = 0;                       // the display it holds
    bool fullScreen = false;
    bool lost = false;  // Present shows nothing until RestorePresentation

    // How pages reach the screen: set while in full screen.
    std::unique_ptr<sdlhost::Presenter> presenter;
    std::string noHardware;  // SurveyRenderers, asked before the window was made

    // Events.
    KeyLatch keys;
    int pendingCloses = 0;  // close requests WaitEvent heard, for PollEvent
    sdlhost::EventPump pump;
    IdleCadence cadence;  // when the idle wait ends

    sdlhost::Beeper beeper;
};

}  // namespace zenk
