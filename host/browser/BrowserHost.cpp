// SPDX-License-Identifier: Zlib
#include "host/browser/BrowserHost.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/IdleCadence.h"
#include "host/KeyLatch.h"
#include "host/PageConvert.h"

namespace zenk {

namespace {

// The page's side (web/page.js.in) is Module.zenkPage; these are the host's calls into it, their
// bodies JavaScript, which the formatter would take for C++.
// clang-format off
EM_JS(void, zenk_show_page, (const void* rgba, int width, int height),
      { Module.zenkPage.present(rgba, width, height); });
// Whether the page draws 8-bit pages itself (through WebGL), and the call that hands it one with
// its palette as 256 RGBA words.
EM_JS(int, zenk_page_shows_indices, (), { return Module.zenkPage.showsIndices() ? 1 : 0; });
EM_JS(void, zenk_show_indices, (const void* pixels, int pitch, int width, int height,
                                const void* palette),
      { Module.zenkPage.presentIndices(pixels, pitch, width, height, palette); });
EM_JS(void, zenk_enter_full_screen, (), { Module.zenkPage.enterFullScreen(); });
EM_JS(void, zenk_leave_full_screen, (), { Module.zenkPage.leaveFullScreen(); });
EM_JS(void, zenk_beep, (), { Module.zenkPage.beep(); });
EM_JS(void, zenk_show_cursor, (int visible), { Module.zenkPage.showCursor(visible); });
EM_JS(void, zenk_say_ended, (), { Module.zenkPage.ended(); });
// The three that sleep: Asyncify instruments only the functions that web/CMakeLists.txt names
// as their callers, so a function that comes to call one, or to lie under one, goes on its list.
// Shows the dialog and sleeps until it is dismissed.
EM_ASYNC_JS(void, zenk_show_error, (const char* caption, const char* text, const char* cause), {
    await Module.zenkPage.showError(UTF8ToString(caption), UTF8ToString(text),
                                    UTF8ToString(cause));
});
// Sleeps until the page next hears something: a key, a focus change.
EM_ASYNC_JS(void, zenk_wait_event, (), { await Module.zenkPage.nextEvent(); });
EM_JS(void, zenk_wake, (), { Module.zenkPage.wake(); });
// Sleeps until `milliseconds` have passed or zenk_wake.
EM_ASYNC_JS(void, zenk_sleep, (int milliseconds), { await Module.zenkPage.sleep(milliseconds); });
// clang-format on

constexpr WindowHandle kCanvas = 1;
constexpr double kNanosecondsPerMillisecond = 1e6;

std::int32_t VirtualKeyOf(const char* code) {
    struct Name {
        const char* code;
        std::int32_t key;
    };
    static constexpr Name kNames[] = {{"ArrowLeft", Key::Left},
                                      {"ArrowRight", Key::Right},
                                      {"ArrowUp", Key::Up},
                                      {"ArrowDown", Key::Down},
                                      {"Escape", Key::Escape}};
    for (const Name& name : kNames)
        if (std::strcmp(code, name.code) == 0) return name.key;
    return -1;
}

// The canvas takes RGBA bytes: red lowest in a little-endian word.
PageLookup RgbaLookup(const PaletteRgb& palette) {
    PageLookup lookup{};
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = palette[i];
        lookup[i] =
            0xFF000000u | (rgb & 0x0000FF00u) | ((rgb & 0xFFu) << 16) | ((rgb >> 16) & 0xFFu);
    }
    return lookup;
}

}  // namespace

struct BrowserHost::State {
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);

    KeyLatch keys;
    bool boxOpen = false;  // the error box has the keys
    bool window = false;
    bool hidden = false;             // the tab is out of sight: nothing is drawn
    bool indexed = false;            // the page takes 8-bit pages as they are
    std::vector<std::uint8_t> rgba;  // the canvas's pixels, sized at the first present
    PageLookupCache lookup;          // RGBA
    IdleCadence cadence;             // when the idle wait ends
};

EM_BOOL BrowserHost::State::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    const std::int32_t key = VirtualKeyOf(event->code);
    State& state = *static_cast<State*>(self);
    // While the box is up its keys are its own: Escape closes it, and nothing reaches the game.
    if (key < 0 || state.boxOpen) return EM_FALSE;
    KeyLatch& keys = state.keys;
    if (type == EMSCRIPTEN_EVENT_KEYUP) {
        keys.Release(key);
    } else if (!event->repeat) {
        keys.Press(key);
    }
    zenk_wake();
    return EM_TRUE;  // the game's keys do not scroll the page
}

// A key released while the page has no focus never reports its release.
EM_BOOL BrowserHost::State::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<State*>(self)->keys.ReleaseAll();
    zenk_wake();
    return EM_FALSE;
}

EM_BOOL BrowserHost::State::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event,
                                         void* self) {
    State& state = *static_cast<State*>(self);
    state.hidden = event->hidden;
    if (state.hidden) state.keys.ReleaseAll();
    zenk_wake();
    return EM_FALSE;
}

BrowserHost::BrowserHost() : state_(std::make_unique<State>()) {
    const char* const window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, state_.get(), EM_FALSE, State::OnKey);
    emscripten_set_keyup_callback(window, state_.get(), EM_FALSE, State::OnKey);
    emscripten_set_blur_callback(window, state_.get(), EM_FALSE, State::OnBlur);
    emscripten_set_visibilitychange_callback(state_.get(), EM_FALSE, State::OnVisibility);
}

// The game has ended when its host goes: the page says so.
BrowserHost::~BrowserHost() {
    emscripten_html5_remove_all_event_listeners();
    zenk_say_ended();
}

WindowHandle BrowserHost::MakeWindow(const WindowSettings& settings) {
    if (state_->window) return 0;
    state_->window = true;
    state_->indexed = zenk_page_shows_indices() != 0;
    zenk_show_cursor(settings.cursorVisible ? 1 : 0);
    return kCanvas;
}

void BrowserHost::EndWindow(WindowHandle window) {
    if (!state_->window || window != kCanvas) return;
    LeaveFullScreen();
    state_->window = false;
}

bool BrowserHost::PollEvent(HostMessage&) { return false; }

void BrowserHost::WaitEvent() { zenk_wait_event(); }

// Until the idle handler's next frame can be due (host/IdleCadence.h) or a key. The browser's
// delays count whole milliseconds, and what is left of the clock's current one is less than
// that: the wait returns at or after the deadline's tick.
void BrowserHost::WaitIdle() {
    const std::uint32_t now = Milliseconds();
    // Unsigned: the deadline may lie past the clock's wrap.
    zenk_sleep(static_cast<int>(state_->cadence.WaitUntil(now) - now));
    state_->cadence.Woke(Milliseconds());
}

bool BrowserHost::KeyIsDown(std::int32_t virtualKey) const {
    return state_->keys.IsDown(virtualKey);
}

bool BrowserHost::KeyPressedSinceLastQuery(std::int32_t virtualKey) {
    return state_->keys.TakePressed(virtualKey);
}

std::uint32_t BrowserHost::Milliseconds() {
    // Truncated on purpose: the clock wraps every 2^32 ms, as its callers expect.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

std::int64_t BrowserHost::CounterFrequency() const { return 1'000'000'000; }

std::int64_t BrowserHost::Counter() {
    return std::llround(emscripten_get_now() * kNanosecondsPerMillisecond);
}

void BrowserHost::Beep() { zenk_beep(); }

void BrowserHost::ShowError(const std::string& caption, const std::string& text,
                            const std::string& cause) {
    state_->boxOpen = true;
    zenk_show_error(caption.c_str(), text.c_str(), cause.c_str());
    state_->boxOpen = false;
    // Keys went to the box; a release it took must not leave a key held for the game.
    state_->keys = KeyLatch{};
}

bool BrowserHost::EnterFullScreen(WindowHandle window, std::int32_t, std::int32_t) {
    if (!state_->window || window != kCanvas) return false;
    // Granted or refused later; either way the game plays, in the page at least.
    zenk_enter_full_screen();
    return true;
}

void BrowserHost::LeaveFullScreen() { zenk_leave_full_screen(); }

bool BrowserHost::Present(const Page& page) {
    State& s = *state_;
    s.cadence.Presented();
    if (!s.window) return false;
    // A tab out of sight shows nothing, so drawing there would only spend the battery.
    if (s.hidden) return true;
    const PageLookup& lookup = s.lookup.For(*page.palette, RgbaLookup);
    if (s.indexed) {
        zenk_show_indices(page.pixels, page.pitch, page.width, page.height, lookup.data());
        return true;
    }
    s.rgba.resize(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height) * 4);
    ConvertPage(page, lookup, s.rgba.data(), page.width * 4, page.width, page.height);
    zenk_show_page(s.rgba.data(), page.width, page.height);
    return true;
}

bool BrowserHost::RestorePresentation() { return state_->window; }

std::int32_t BrowserHost::DesktopBitsPerPixel() const { return 32; }

std::string BrowserHost::ExecutablePath() const { return "/zenk/Salvek1"; }

}  // namespace zenk
