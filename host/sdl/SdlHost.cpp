// SPDX-License-Identifier: Zlib
// Start-up and shutdown, and the host's calls that only read its state: the clocks, the keys.
#include "host/sdl/SdlHost.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/os/DisplayServer.h"
#include "host/os/Program.h"
#include "host/os/Scarcity.h"
#include "host/os/Timers.h"
#include "host/sdl/SdlHostState.h"

namespace zenk {

namespace sdlhost {

void SayWhyNot(const char* what) {
    std::fprintf(stderr, "%s: cannot %s: %s\n", ProgramName(), what, SDL_GetError());
}

bool ShowsPictures(const std::string& videoDriver) {
    return videoDriver != "offscreen" && videoDriver != "dummy";
}

}  // namespace sdlhost

namespace {

using sdlhost::Clock;
using sdlhost::ShowsPictures;

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// How long an end signal may take to end the game, the display given back, where the message
// loop does not hear its close request (stuck in a library call): far longer than a frame or
// the loading of the largest picture the loaders accept, short enough for a user who asked it
// to stop.
constexpr std::chrono::milliseconds kSignalGrace{5000};

// The command again, quoted for the shell where it needs it.
std::string ShellWord(std::string_view word) {
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+./=:,@%";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The hint names the game as it was started, so that it fits where the game runs from.
std::string NoDisplayText(const std::string& reason) {
    return "no display could be opened (" + reason +
           "). Run it on a desktop, or under a virtual one: "
           "xvfb-run -s \"-screen 0 1024x768x24\" " +
           ShellWord(ProgramCommand());
}

// SDL's own log, which a player's terminal does not need; --verbose lets it through.
void DropSdlLog(void*, int, SDL_LogPriority, const char*) {}

// Why SDL found nothing to show pictures on: nothing named, or what was named and failed.
std::string NamedDisplays() {
    std::vector<std::string> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* const value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            named.push_back(std::string(variable) + "=" + value);
    }
    if (named.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY names one";
    if (named.size() == 1) return named[0] + " could not be opened";
    return "neither " + named[0] + " nor " + named[1] + " could be opened";
}

// Under a tight ulimit the display's probe and SDL fail for want of files or memory (SDL says
// only "x11 not available"): the display is not to blame then.
[[noreturn]] void NoDisplayOrScarcity(const std::string& reason) {
    const std::string scarce = ScarceResources();
    if (scarce.empty()) throw SdlHost::NoDisplay(NoDisplayText(reason));
    throw SdlHost::StartFailure("cannot start, " + scarce + ": " + reason);
}

// SDL goes to X first wherever DISPLAY is set, and would wait there for good on a dead server.
ReachedDisplay CheckDisplay() {
    const char* const driver = std::getenv("SDL_VIDEODRIVER");
    ReachedDisplay display = ReachDisplay(driver != nullptr ? driver : "");
    if (!display.unreachable.empty()) NoDisplayOrScarcity(display.unreachable);
    return display;
}

}  // namespace

SdlHost::SdlHost(const DesktopSettings& settings) : state_(std::make_unique<State>()) {
    state_->settings = settings;
    // The pictures lie beside the executable; without its folder there is nothing to show.
    std::string why;
    if (auto path = FindExecutablePath(why))
        state_->executable = std::move(*path);
    else
        throw NoProgramFolder("cannot find the folder of its executable, where its pictures lie (" +
                              why + ")");
    // The end signals are ours (EndSignals): SDL's handlers would only set a flag that nobody
    // reads while SDL_Init or a message box blocks.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    ReachedDisplay display = CheckDisplay();
    // Only on a display that answers: a copy sent to a dead one would hang there beside the
    // game. It must not share this process's SDL, so it starts before SDL does.
    state_->noHardware = sdlhost::RendererSurvey::Start(display.directRendering);
    // The thread that makes the host runs its loop.
    PreciseWaits();
    if (settings.verbose) {
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_WARN);
    } else {
        SDL_LogSetOutputFunction(DropSdlLog, nullptr);
        QuietDisplayLibrary();
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) NoDisplayOrScarcity(SDL_GetError());
    // SDL's own connection keeps the server up from here on.
    display.probe.Close();
    // Without a display SDL falls back to drivers that show nothing; those count only when
    // asked for by name.
    if (!ShowsPictures(SDL_GetCurrentVideoDriver()) &&
        SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
        SDL_Quit();
        NoDisplayOrScarcity(NamedDisplays());
    }
    // Without a GPU SDL would back the window surface with a texture in software OpenGL, which
    // costs more than the conversion itself; only X11 has a plain window surface to use instead
    // (elsewhere SDL's texture stands in). SDL reads the hint when it first makes the surface,
    // so it may follow SDL_Init; SDL_FRAMEBUFFER_ACCELERATION in the environment wins.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A full-screen game gains nothing from a compositor: past it (SDL's default, kept here
    // as a choice) a page reaches the screen without the compositor's copy and frame of delay.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    state_->pads.Open();
    SDL_DisplayMode desktop{};
    state_->desktopBits =
        SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? SDL_BITSPERPIXEL(desktop.format) : 32;
    // From here on a signal is a close request for the loop: SDL_PushEvent may be called from
    // any thread. Full screen is left from the watcher's thread only once the main thread has
    // been stuck for the whole grace period, where SDL from two threads is the lesser harm than
    // a desktop left in the game's mode; EndSignals bounds the wait for it.
    State* const s = state_.get();
    s->signals.Listen({[s] {
                           SDL_Event quit{};
                           quit.type = SDL_QUIT;
                           SDL_PushEvent(&quit);
                           s->pump.Pushed();
                       },
                       [s] {
                           if (SDL_Window* const taken = s->takenBy.load())
                               SDL_SetWindowFullscreen(taken, 0);
                       }},
                      kSignalGrace);
}

SdlHost::~SdlHost() {
    // A signal from here on ends the process at once: the clean shutdown is already under way.
    state_->signals.StopListening();
    state_->beeper.Close();
    state_->pads.Close();
    state_->presenter.reset();
    if (state_->window != nullptr) SDL_DestroyWindow(state_->window);
    SDL_Quit();
}

bool SdlHost::KeyIsDown(std::int32_t virtualKey) const { return state_->keys.IsDown(virtualKey); }

bool SdlHost::KeyPressedSinceLastQuery(std::int32_t virtualKey) {
    return state_->keys.TakePressed(virtualKey);
}

std::uint32_t SdlHost::Milliseconds() {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    // Truncated on purpose: the clock wraps every 2^32 ms, as its callers expect.
    return static_cast<std::uint32_t>(now.count());
}

std::int64_t SdlHost::CounterFrequency() const { return kNanosecondsPerSecond; }

std::int64_t SdlHost::Counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

int SdlHost::ExitStatus() const {
    return EndSignals::Received() != 0 ? EndSignals::ExitStatus() : state_->failureStatus;
}

std::int32_t SdlHost::DesktopBitsPerPixel() const { return state_->desktopBits; }

std::string SdlHost::ExecutablePath() const { return state_->executable; }

}  // namespace zenk
