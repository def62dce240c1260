#include "host/SdlHost.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/DisplayProbe.h"
#include "host/DrawnBox.h"
#include "host/EndSignals.h"
#include "host/ExecutableFile.h"
#include "host/KeyLatch.h"
#include "host/PageConvert.h"

namespace zenk {

namespace {

// The display's failures are the host's to report: the game shows no messages of its own, so
// a user whose desktop refuses the window or the mode learns why here, once.
void SayWhyNot(const char* what) {
    // The name it was started by, which needs no /proc.
    std::fprintf(stderr, "%s: cannot %s: %s\n", program_invocation_short_name, what,
                 SDL_GetError());
}

using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady, "the counter and the millisecond clock must never go back");

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The beep: a short, quiet square tone.
constexpr int kToneRate = 44100;
constexpr int kToneHertz = 880;
constexpr int kToneMilliseconds = 80;
constexpr int kFadeSamples = kToneRate / 200;  // 5 ms ramps keep the edges from clicking
constexpr double kToneAmplitude = 0.08 * 32767;

constexpr Uint32 kLostWindowFlags = SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;

// How long the message loop may take to hear a signal's close request before the game is taken
// for stuck in a library call and ends at once: far longer than a frame or the loading of the
// largest picture the loaders accept, short enough for a user who asked it to stop.
constexpr std::chrono::milliseconds kSignalGrace{5000};

// The window the drawn box makes where the game has none yet: the picture's size.
constexpr int kBoxWindowWidth = 640;
constexpr int kBoxWindowHeight = 480;

BoxKey BoxKeyOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return BoxKey::Enter;
        case SDL_SCANCODE_SPACE:
            return BoxKey::Space;
        case SDL_SCANCODE_ESCAPE:
            return BoxKey::Escape;
        default:
            return BoxKey::Other;
    }
}

std::int32_t VirtualKeyOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        default:
            return -1;
    }
}

std::string NoDisplayText(const std::string& reason) {
    return "no display could be opened (" + reason +
           "). Run it on a desktop, or under a virtual one: "
           "xvfb-run -s \"-screen 0 1024x768x24\" build/bin/Salvek1";
}

bool ShowsPictures(const std::string& videoDriver) {
    return videoDriver != "offscreen" && videoDriver != "dummy";
}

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

// How long a display may take to answer the connection setup: a live server answers within a
// round trip, which a slow forwarded connection keeps well under a second.
constexpr std::chrono::seconds kDisplayPatience{5};

// SDL goes to X first wherever DISPLAY is set; a dead server would hold it there for good, and
// one that nothing listens at it would report only as "x11 not available".
void CheckXDisplay() {
    const char* const driver = std::getenv("SDL_VIDEODRIVER");
    const bool xOnly = driver != nullptr && std::string_view(driver) == "x11";
    if (driver != nullptr && *driver != '\0' && !xOnly) return;
    const char* const display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return;
    const std::string named = std::string("DISPLAY=") + display;
    const DisplayProbe probe = ProbeDisplay(display, kDisplayPatience);
    if (probe.answer == DisplayAnswer::Silent)
        throw SdlHost::NoDisplay(NoDisplayText("the display at " + named + " does not answer"));
    // With Wayland at hand SDL goes on to it.
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    const bool waylandToo = !xOnly && wayland != nullptr && *wayland != '\0';
    if (probe.answer == DisplayAnswer::NotListening && !waylandToo)
        throw SdlHost::NoDisplay(
            NoDisplayText("nothing listens at " + named + ": " + probe.detail));
}

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Where there is no sound device ALSA's library prints eight lines of its failures on stderr
// when SDL tries it. SDL offers no way to quiet it, but the library is one copy in the process,
// the one SDL loads too, so its error handler is set here. Only messages are dropped: SDL still
// chooses its back end and device as ever, so a machine with sound still beeps. (Reordering
// SDL_AUDIODRIVER or looking for devices first would choose for SDL, and miss the sound
// servers that ALSA's default device may lead to.) The library stays loaded, handler and all.
void QuietAlsa() {
    void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA, no noise
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&DiscardAlsaMessage);
}

// The smallest mode that holds width x height, else the desktop's own.
SDL_DisplayMode FullScreenMode(int display, int width, int height) {
    const SDL_DisplayMode wanted{0, width, height, 0, nullptr};
    SDL_DisplayMode mode{};
    if (SDL_GetClosestDisplayMode(display, &wanted, &mode) == nullptr)
        SDL_GetDesktopDisplayMode(display, &mode);
    return mode;
}

std::vector<Sint16> ToneSamples() {
    constexpr int count = kToneRate * kToneMilliseconds / 1000;
    constexpr int halfPeriod = kToneRate / (2 * kToneHertz);
    std::vector<Sint16> samples(count);
    for (int i = 0; i < count; ++i) {
        const double ramp =
            std::min({1.0, double(i) / kFadeSamples, double(count - 1 - i) / kFadeSamples});
        const double level = (i / halfPeriod) % 2 == 0 ? kToneAmplitude : -kToneAmplitude;
        samples[i] = static_cast<Sint16>(std::lround(level * ramp));
    }
    return samples;
}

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

SDL_Surface* ScreenTarget::Follow(SDL_Surface& screen, const PaletteRgb& palette) {
    const bool remade = !Same(screen);
    if (remade && !Remake(screen)) return nullptr;
    SDL_Surface& target = staging_ != nullptr ? *staging_ : screen;
    if (remade || palette != palette_) {
        palette_ = palette;
        MapPalette(*target.format);
    }
    return &target;
}

bool ScreenTarget::Finish(SDL_Surface& screen) const {
    return staging_ == nullptr || SDL_BlitSurface(staging_, nullptr, &screen, nullptr) == 0;
}

bool ScreenTarget::Same(const SDL_Surface& screen) const {
    return known_ && &screen == screen_ && screen.pixels == pixels_ && screen.w == width_ &&
           screen.h == height_ && screen.format->format == format_;
}

void ScreenTarget::Forget() {
    known_ = false;
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
}

bool ScreenTarget::Remake(SDL_Surface& screen) {
    Forget();
    if (screen.format->BytesPerPixel != 4) {
        staging_ =
            SDL_CreateRGBSurfaceWithFormat(0, screen.w, screen.h, 32, SDL_PIXELFORMAT_RGB888);
        if (staging_ == nullptr) return false;
    }
    SDL_Surface& target = staging_ != nullptr ? *staging_ : screen;
    if (SDL_FillRect(&target, nullptr, SDL_MapRGB(target.format, 0, 0, 0)) != 0) return false;
    known_ = true;
    screen_ = &screen;
    pixels_ = screen.pixels;
    width_ = screen.w;
    height_ = screen.h;
    format_ = screen.format->format;
    return true;
}

void ScreenTarget::MapPalette(const SDL_PixelFormat& format) {
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = palette_[i];
        lookup_[i] = SDL_MapRGB(&format, static_cast<Uint8>(rgb >> 16),
                                static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
}

}  // namespace

struct SdlHost::State {
    std::optional<HostMessage> Handle(const SDL_Event& event);
    // Handles an event heard while waiting; a close request waits for the next PollEvent.
    void Keep(const SDL_Event& event) {
        if (Handle(event) == HostMessage::CloseRequest) ++pendingCloses;
    }
    bool PumpNeeded();
    bool TakeDisplay();
    void GiveBackDisplay();
    bool Draw(const Page& page);
    bool OpenAudio();
    bool ShowDesktopBox(const std::string& caption, const std::string& text);
    void ShowDrawnBox(const std::string& caption, const std::string& text);
    bool RunDrawnBox(SDL_Window* target, const std::string& caption, const std::string& text);

    // First, so that the signals are caught before SDL_Init and until SDL_Quit is over.
    EndSignals signals;
    std::string executable;  // found at start-up
    SDL_Window* window = nullptr;               // owned; the one window
    std::atomic<SDL_Window*> takenBy{nullptr};  // the window while it holds the display
    SDL_Rect windowed{};                        // where the window was before it took the display
    std::int32_t width = 0;                     // of the full-screen page
    std::int32_t height = 0;
    bool fullScreen = false;
    bool lost = false;             // Present shows nothing until RestorePresentation
    ScreenTarget screen;           // what the window shows, as the last present found it
    std::int32_t desktopBits = 0;  // read at start-up
    KeyLatch keys;
    int pendingCloses = 0;  // close requests WaitEvent heard, for PollEvent
    int connection = -1;    // the X server's socket; -1 on other video drivers
    bool pumpDue = true;    // X calls since the last pump may have queued events
    Clock::time_point lastPump;
    bool audioTried = false;      // audio is opened once, at the first beep
    SDL_AudioDeviceID audio = 0;  // 0 where there is no audio device
    std::vector<Sint16> tone;     // the beep, mono at kToneRate; SDL converts it
};

std::optional<HostMessage> SdlHost::State::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return HostMessage::CloseRequest;
        case SDL_KEYDOWN:
            if (event.key.repeat == 0) keys.Press(VirtualKeyOf(event.key.keysym.scancode));
            break;
        case SDL_KEYUP:
            keys.Release(VirtualKeyOf(event.key.keysym.scancode));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return HostMessage::CloseRequest;
                // A key released while another window has the focus never reports its release.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    keys.ReleaseAll();
                    break;
                // The window surface of the old size is gone.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    screen.Forget();
                    break;
                // What covered the window (the desktop's error box) leaves its picture behind
                // where no frame follows to replace it.
                case SDL_WINDOWEVENT_EXPOSED:
                    if (fullScreen && SDL_GetWindowSurface(window) != nullptr)
                        SDL_UpdateWindowSurface(window);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Pumping SDL's events costs tens of microseconds even when nothing happened, which at every
// turn of an idle loop is most of the process's time. Under X every event arrives on the
// server's socket, so a pump is due only when that has something to read, when an X call since
// the last pump may have read events off it into Xlib's queue, or after a while regardless.
bool SdlHost::State::PumpNeeded() {
    constexpr auto kLongestSkip = std::chrono::milliseconds(10);
    if (connection < 0 || pumpDue) return true;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    if (Clock::now() - lastPump >= kLongestSkip) return true;
    pollfd readable{connection, POLLIN, 0};
    return poll(&readable, 1, 0) != 0;
}

bool SdlHost::State::TakeDisplay() {
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    const SDL_DisplayMode mode = FullScreenMode(display, width, height);
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    // Without a window manager nobody hears the full-screen request, so the window first covers
    // the display by itself; a window manager then finds it at the right place already.
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, mode.w, mode.h);
    takenBy = window;
    return SDL_SetWindowDisplayMode(window, &mode) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

void SdlHost::State::GiveBackDisplay() {
    takenBy = nullptr;
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    SDL_SetWindowSize(window, windowed.w, windowed.h);
}

// Straight into the window surface, asked for at every present: it is made again whenever the
// window's size changes. Where the mode is larger than the page, the page is scaled up by a
// whole factor and centred on the black that the surface was cleared to.
bool SdlHost::State::Draw(const Page& page) {
    SDL_Surface* const shown = SDL_GetWindowSurface(window);
    if (shown == nullptr) return false;
    SDL_Surface* const target = screen.Follow(*shown, *page.palette);
    if (target == nullptr) return false;
    ConvertPage(page, screen.Lookup(), target->pixels, target->pitch, target->w, target->h);
    return screen.Finish(*shown);
}

bool SdlHost::State::OpenAudio() {
    if (audioTried) return audio != 0;
    audioTried = true;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kToneRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    // No allowed changes: SDL converts to whatever the device really plays.
    audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    tone = ToneSamples();
    SDL_PauseAudioDevice(audio, 0);
    return true;
}

// SDL's box, over the game's window and centred on it. On X11 SDL shows it from a forked
// child; the guard makes that child end with the game and with any end signal, and a killed
// child makes SDL return, so the loop hears the signal's close request.
bool SdlHost::State::ShowDesktopBox(const std::string& caption, const std::string& text) {
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_ERROR, window, caption.c_str(), text.c_str(), 1, &ok, nullptr};
    const EndSignals::ChildGuard guard;
    int pressed = -1;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

// Where the desktop has no box to show, the host draws one in its own window; without a window
// yet it makes one for the box.
void SdlHost::State::ShowDrawnBox(const std::string& caption, const std::string& text) {
    // Nobody could see the box, let alone dismiss it.
    if (!ShowsPictures(SDL_GetCurrentVideoDriver())) return;
    SDL_Window* const own =
        window != nullptr
            ? nullptr
            : SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kBoxWindowWidth, kBoxWindowHeight, SDL_WINDOW_SHOWN);
    SDL_Window* const target = own != nullptr ? own : window;
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    if (target == nullptr || !RunDrawnBox(target, caption, text)) SayWhyNot("show its error box");
    SDL_ShowCursor(cursor);
    if (own != nullptr) SDL_DestroyWindow(own);
    // Keys that went to the box are not the game's.
    keys.ReleaseAll();
}

// Modal: nothing but the box runs until it is dismissed, or a close request (a signal, the
// window manager) ends it and goes on to the loop. The screen is put back as it was.
bool SdlHost::State::RunDrawnBox(SDL_Window* target, const std::string& caption,
                                 const std::string& text) {
    SDL_Surface* const shown = SDL_GetWindowSurface(target);
    if (shown == nullptr) return false;
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    const SurfacePtr before(SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0),
                            SDL_FreeSurface);
    const SurfacePtr withBox(SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0),
                             SDL_FreeSurface);
    if (before == nullptr || withBox == nullptr) return false;
    DrawnBox box(caption, text, withBox->w, withBox->h);
    box.Draw(static_cast<std::uint32_t*>(withBox->pixels), withBox->pitch / 4);
    const auto show = [target](SDL_Surface& picture) {
        SDL_Surface* const screen = SDL_GetWindowSurface(target);
        return screen != nullptr && SDL_BlitSurface(&picture, nullptr, screen, nullptr) == 0 &&
               SDL_UpdateWindowSurface(target) == 0;
    };
    if (!show(*withBox)) return false;
    for (bool up = true; up;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) return false;
        switch (event.type) {
            case SDL_KEYDOWN:
                up = !DrawnBox::Dismisses(BoxKeyOf(event.key.keysym.scancode));
                break;
            case SDL_KEYUP:
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT)
                    box.PointerDown(event.button.x, event.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    up = !box.PointerUp(event.button.x, event.button.y);
                break;
            default:
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    show(*withBox);
                if (Handle(event) == HostMessage::CloseRequest) {
                    ++pendingCloses;
                    up = false;
                }
                break;
        }
    }
    show(*before);
    return true;
}

SdlHost::SdlHost() : state_(std::make_unique<State>()) {
    // The pictures lie beside the executable; without its folder there is nothing to show.
    std::string why;
    if (auto path = FindExecutablePath(why))
        state_->executable = std::move(*path);
    else
        throw NoProgramFolder("cannot find the folder of its executable, where its pictures lie (" +
                              why + ")");
    CheckXDisplay();
    // One 640 x 480 page a frame needs no GPU, and where there is none SDL would otherwise back
    // the window surface with a texture, i.e. software OpenGL: measured under Xvfb, a present
    // cost 3.0 ms that way and 1.1 ms through SDL's software renderer; straight into the window
    // surface it is little more than the conversion. Only X11 has such a plain window surface;
    // elsewhere (Wayland) SDL's texture stands in. SDL reads the hint when it first makes the
    // surface, so it may follow SDL_Init; SDL_FRAMEBUFFER_ACCELERATION in the environment wins.
    // The end signals are ours (EndSignals): SDL's handlers would only set a flag that nobody
    // reads while SDL_Init or a message box blocks.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw NoDisplay(NoDisplayText(SDL_GetError()));
    // Without a display SDL falls back to drivers that show nothing; those count only when
    // asked for by name.
    if (!ShowsPictures(SDL_GetCurrentVideoDriver()) &&
        SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
        SDL_Quit();
        throw NoDisplay(NoDisplayText(NamedDisplays()));
    }
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_DisplayMode desktop{};
    state_->desktopBits =
        SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? SDL_BITSPERPIXEL(desktop.format) : 32;
    // From here on a signal is a close request for the loop: SDL_PushEvent may be called from
    // any thread. Full screen is left from the watcher's thread only once the main thread has
    // been stuck for the whole grace period, where SDL from two threads is the lesser harm than
    // a desktop left in the game's mode; EndSignals bounds the wait for it.
    State* const s = state_.get();
    s->signals.Listen({[] {
                           SDL_Event quit{};
                           quit.type = SDL_QUIT;
                           SDL_PushEvent(&quit);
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
    if (state_->audio != 0) SDL_CloseAudioDevice(state_->audio);
    state_->screen.Forget();
    if (state_->window != nullptr) SDL_DestroyWindow(state_->window);
    SDL_Quit();
}

WindowHandle SdlHost::CreateWindow(const WindowSettings& settings) {
    if (state_->window != nullptr) return 0;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (settings.stayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    state_->window = SDL_CreateWindow(settings.caption.c_str(), settings.left, settings.top,
                                      settings.clientWidth, settings.clientHeight, flags);
    if (state_->window == nullptr) {
        SayWhyNot("open its window");
        return 0;
    }
    SDL_ShowCursor(settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    SDL_SysWMinfo system{};
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(state_->window, &system) == SDL_TRUE &&
        system.subsystem == SDL_SYSWM_X11)
        state_->connection = ConnectionNumber(system.info.x11.display);
    return SDL_GetWindowID(state_->window);
}

void SdlHost::DestroyWindow(WindowHandle window) {
    if (state_->window == nullptr || window != SDL_GetWindowID(state_->window)) return;
    LeaveFullScreen();
    SDL_DestroyWindow(state_->window);
    state_->window = nullptr;
}

bool SdlHost::PollEvent(HostMessage& message) {
    if (state_->pendingCloses > 0) {
        --state_->pendingCloses;
        message = HostMessage::CloseRequest;
        state_->signals.Heard();
        return true;
    }
    if (!state_->PumpNeeded()) return false;
    state_->pumpDue = false;
    state_->lastPump = Clock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (const auto heard = state_->Handle(event)) {
            message = *heard;
            if (message == HostMessage::CloseRequest) state_->signals.Heard();
            return true;
        }
    }
    return false;
}

void SdlHost::WaitEvent() {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) state_->Keep(event);
}

void SdlHost::WaitIdle() {
    // SDL counts its timeout in whole milliseconds, and what is left of the clock's current
    // one is less than that: waiting one at most returns at or just after the next tick.
    if (state_->connection < 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 1) != 0) state_->Keep(event);
        return;
    }
    // Until the clock's next millisecond or the server's next word, without pumping: the
    // loop's PollEvent pumps when there is something to hear.
    const auto sinceTick = Clock::now().time_since_epoch() % std::chrono::milliseconds(1);
    const auto left = std::chrono::nanoseconds(std::chrono::milliseconds(1)) - sinceTick;
    const timespec timeout{0, static_cast<long>(left.count())};
    pollfd readable{state_->connection, POLLIN, 0};
    ppoll(&readable, 1, &timeout, nullptr);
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

void SdlHost::Beep() {
    if (!state_->OpenAudio()) return;
    const auto bytes = static_cast<Uint32>(state_->tone.size() * sizeof(Sint16));
    // Beeps that come faster than they play are dropped rather than queued without end.
    if (SDL_GetQueuedAudioSize(state_->audio) >= bytes) return;
    SDL_QueueAudio(state_->audio, state_->tone.data(), bytes);
}

void SdlHost::ShowError(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (std::getenv("ZENK_NO_MESSAGE_BOX") != nullptr) return;
    // A game that a signal is ending shows nothing more; nor does one whose box a signal ended.
    if (EndSignals::Received() != 0) return;
    if (state_->ShowDesktopBox(caption, text) || EndSignals::Received() != 0) return;
    state_->ShowDrawnBox(caption, text);
}

int SdlHost::ExitStatus() const { return EndSignals::ExitStatus(); }

bool SdlHost::EnterFullScreen(WindowHandle window, std::int32_t width, std::int32_t height) {
    State& s = *state_;
    if (s.window == nullptr || window != SDL_GetWindowID(s.window)) return false;
    LeaveFullScreen();
    // SDL draws into colour-mapped screens (X's 8-bit ones) with no way to set their colour
    // map, and on X does not even name their format; nothing would show.
    const Uint32 format = SDL_GetWindowPixelFormat(s.window);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format)) {
        SDL_SetError(
            "the screen's pixels go through a colour map (as on 8-bit screens), which "
            "SDL cannot set; run it on a screen of 16 bits a pixel or more");
        SayWhyNot("show its pictures");
        return false;
    }
    s.width = width;
    s.height = height;
    s.fullScreen = true;
    if (!s.TakeDisplay()) {
        SayWhyNot("take the screen");
        LeaveFullScreen();
        return false;
    }
    // Without pixels to draw into every page would count as lost: say so once, here.
    if (SDL_GetWindowSurface(s.window) == nullptr) {
        SayWhyNot("draw into its window");
        LeaveFullScreen();
        return false;
    }
    return true;
}

void SdlHost::LeaveFullScreen() {
    State& s = *state_;
    if (s.fullScreen) s.GiveBackDisplay();
    s.fullScreen = false;
    s.lost = false;
    s.screen.Forget();
}

bool SdlHost::Present(const Page& page) {
    State& s = *state_;
    s.pumpDue = true;
    // The window's flags, not its queued events: a switch to full screen may queue a hide
    // and a show that are both long over.
    if (s.fullScreen && (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) s.lost = true;
    if (s.lost || !s.fullScreen) return false;
    return s.Draw(page) && SDL_UpdateWindowSurface(s.window) == 0;
}

bool SdlHost::RestorePresentation() {
    State& s = *state_;
    if (!s.lost) return s.fullScreen;
    if (!s.fullScreen || (SDL_GetWindowFlags(s.window) & kLostWindowFlags) != 0) return false;
    s.lost = false;
    return true;
}

std::int32_t SdlHost::DesktopBitsPerPixel() const { return state_->desktopBits; }

std::string SdlHost::ExecutablePath() const { return state_->executable; }

}  // namespace zenk
