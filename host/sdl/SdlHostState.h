#pragma once
// What the SDL host's files share: the host's state and the helpers more than one of them
// needs. Included only by the SDL host's own files (SdlHost.h documents the host).
//
//   SdlHost.cpp        start-up and shutdown, the clocks, the keys as state
//   SdlEvents.cpp      SDL's events, the idle wait and when a pump is due
//   SdlWindow.cpp      the window, full screen, and which way each page goes to the screen
//   SdlSurface.cpp     pages straight into the window surface's pixels
//   SdlRenderer.cpp    pages through an SDL renderer, scaled by the graphics card
//   SdlSound.cpp       the beep
//   SdlMessageBox.cpp  the error box: the desktop's, or one drawn in the window

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/KeyLatch.h"
#include "host/PageConvert.h"
#include "host/posix/EndSignals.h"
#include "host/sdl/SdlHost.h"

namespace zenk {

namespace sdlhost {

using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady, "the counter and the millisecond clock must never go back");

// The display's failures are the host's to report: the game shows no messages of its own, so
// a user whose desktop refuses the window or the mode learns why here, once.
void SayWhyNot(const char* what);

// Whether SDL's video driver shows anything (its offscreen and dummy drivers do not).
[[nodiscard]] bool ShowsPictures(const std::string& videoDriver);

// The window surface as the last present found it. The window makes a new surface when its
// size changes, and the new one may take the old one's address, so size, format and pixels all
// count; the window's size events make it forget as well.
class ScreenTarget {
public:
    ScreenTarget() = default;
    ~ScreenTarget() { SDL_FreeSurface(staging_); }
    ScreenTarget(const ScreenTarget&) = delete;
    ScreenTarget& operator=(const ScreenTarget&) = delete;

    // The 32-bit surface to convert the page into, ready for this window surface and palette;
    // nullptr when it cannot be had. A new surface is cleared to black once, borders and all.
    SDL_Surface* Follow(SDL_Surface& screen, const PaletteRgb& palette);
    // Brings a staged page onto the window surface.
    bool Finish(SDL_Surface& screen) const;
    // Lets go of the surface; the next one counts as new.
    void Forget();
    [[nodiscard]] const PageLookup& Lookup() const { return lookup_; }

private:
    [[nodiscard]] bool Same(const SDL_Surface& screen) const;
    bool Remake(SDL_Surface& screen);
    void MapPalette(const SDL_PixelFormat& format);

    bool known_ = false;                   // false: the next surface counts as new
    const SDL_Surface* screen_ = nullptr;  // not owned; only compared
    const void* pixels_ = nullptr;         // the screen's when it was made ready
    int width_ = 0;
    int height_ = 0;
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Surface* staging_ = nullptr;  // owned; XRGB8888 where the screen is not 32-bit
    PaletteRgb palette_{};            // the one the lookup maps
    PageLookup lookup_{};             // in the format of the surface Follow returns
};

// A renderer that shows whole pages: each page is converted into a streaming texture of its
// own size, which the renderer scales up by the largest whole factor that fits the output,
// nearest pixel, centred on black. With vsync a present waits for the display's next refresh.
class RendererTarget {
public:
    RendererTarget() = default;
    ~RendererTarget() { Close(); }
    RendererTarget(const RendererTarget&) = delete;
    RendererTarget& operator=(const RendererTarget&) = delete;

    // Makes the renderer on the window: a hardware one (any where `anyKind`), with vsync where
    // asked. False, with SDL's error set, where none is made.
    bool Open(SDL_Window* window, bool anyKind, bool vsync);
    [[nodiscard]] bool IsOpen() const { return renderer_ != nullptr; }
    // "the opengl renderer with vsync"
    [[nodiscard]] std::string Description() const;
    // Streams the page into the texture and presents it. False, with SDL's error set, where it
    // cannot: the texture cannot be made or locked, or the output is smaller than the page.
    bool Show(const Page& page);
    // Presents the last page again, or black before the first (the window was uncovered).
    void Reshow();
    // The device was reset, and its textures with it: the next page makes a new one.
    void ForgetTexture();
    void Close();

private:
    bool Follow(const Page& page);
    bool Present();

    SDL_Renderer* renderer_ = nullptr;  // owned
    SDL_Texture* texture_ = nullptr;    // owned; ARGB8888 at the page's size
    int width_ = 0;                     // of the texture
    int height_ = 0;
    bool mapped_ = false;   // whether lookup_ holds palette_
    PaletteRgb palette_{};  // the one the lookup maps
    PageLookup lookup_{};   // ARGB8888
};

// Why the desktop's renderers do not count as hardware ones; empty where one does. Tried on a
// window of its own, so that the game's is never remade for OpenGL in vain, and before the
// game's is made, so that it does not keep the game's window waiting outside full screen.
[[nodiscard]] std::string NoHardwareRenderer();

}  // namespace sdlhost

struct SdlHost::State {
    std::optional<HostMessage> Handle(const SDL_Event& event);
    // Handles an event heard while waiting; a close request waits for the next PollEvent.
    void Keep(const SDL_Event& event) {
        if (Handle(event) == HostMessage::CloseRequest) ++pendingCloses;
    }
    bool PumpNeeded();
    bool TakeDisplay(int display, const SDL_DisplayMode& mode);
    void GiveBackDisplay();
    // Opens the renderer where it fits the display mode; the line for stderr says which way
    // pages go, and why.
    std::string OpenPresentation(const SDL_DisplayMode& mode);
    // The renderer failed: the window surface takes over from this page on.
    void FallBackToSurface();
    bool Draw(const Page& page);
    bool OpenAudio();
    bool ShowDesktopBox(const std::string& caption, const std::string& text);
    void ShowDrawnBox(const std::string& caption, const std::string& text);
    bool RunDrawnBox(SDL_Window* target, const std::string& caption, const std::string& text);

    // First, so that the signals are caught before SDL_Init and until SDL_Quit is over.
    EndSignals signals;
    std::string executable;                     // found at start-up
    SDL_Window* window = nullptr;               // owned; the one window
    std::atomic<SDL_Window*> takenBy{nullptr};  // the window while it holds the display
    SDL_Rect windowed{};                        // where the window was before it took the display
    std::int32_t width = 0;                     // of the full-screen page
    std::int32_t height = 0;
    bool fullScreen = false;
    bool lost = false;                 // Present shows nothing until RestorePresentation
    sdlhost::ScreenTarget screen;      // what the window shows, as the last present found it
    sdlhost::RendererTarget renderer;  // open: pages go through it rather than the surface
    std::string noHardware;        // why no renderer counts as hardware; found before the window
    std::int32_t desktopBits = 0;  // read at start-up
    KeyLatch keys;
    int pendingCloses = 0;            // close requests WaitEvent heard, for PollEvent
    int connection = -1;              // the X server's socket; -1 on other video drivers
    bool pumpDue = true;              // X calls since the last pump may have queued events
    bool queueLeft = false;           // PollEvent returned with events still in SDL's queue
    std::atomic<bool> pushed{false};  // the signal watcher pushed a close request
    bool socketQuiet = false;         // the idle wait that just ended heard nothing from the server
    sdlhost::Clock::time_point lastPump;
    bool audioTried = false;      // audio is opened once, at the first beep
    SDL_AudioDeviceID audio = 0;  // 0 where there is no audio device
    std::vector<Sint16> tone;     // the beep, mono; SDL converts it
};

}  // namespace zenk
