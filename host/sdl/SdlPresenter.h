// SPDX-License-Identifier: Zlib
#pragma once
// The way a page reaches the screen in full screen: one presenter, chosen when full screen is
// entered, replaced only when it fails for good, and gone when full screen is left. A page
// is converted through its palette once per Show, straight into the pixels the screen takes.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/Page.h"

namespace zenk {
class QuestionApart;
}

namespace zenk::sdlhost {

class Presenter {
public:
    Presenter() = default;
    virtual ~Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Whether pages can be shown at all, asked once the window holds the display; false, with
    // SDL's error set, where every page would be lost.
    [[nodiscard]] virtual bool CanShow() = 0;
    // Converts the page and shows it; false, with SDL's error set, where it could not.
    virtual bool Show(const Page& page) = 0;
    // Shows the last page again (the window was uncovered), or black before the first.
    virtual void Reshow() = 0;
    // The window's size changed: what was known of its pixels is stale.
    virtual void Resized() = 0;
    // The render device was reset, and its textures with it.
    virtual void DeviceReset() = 0;
    // What stderr calls it: "the window surface", "the opengl renderer with vsync".
    [[nodiscard]] virtual std::string Description() const = 0;
    // After a failed Show: the presenter that takes over for good, with `why` set for stderr
    // ("the renderer failed: ..."), this one's own resources let go first; nullptr where
    // nothing can, and pages stay unshown.
    [[nodiscard]] virtual std::unique_ptr<Presenter> Successor(std::string& why) = 0;
};

// What OpenPresenter needs to know of the desktop: why its renderers do not count as hardware
// ones. A trial renderer answers in a process apart (QuestionApart), started before SDL starts
// here, so that a software OpenGL driver (tens of megabytes, and fragile where memory is short)
// never loads into the game's process; a trial that crashes, hangs or cannot start means no
// hardware renderer. A display that offers no direct rendering needs no trial: OpenGL can only
// be software there, unless the environment chooses its driver.
class RendererSurvey {
public:
    // Asks nothing: OpenPresenter then tries a hardware renderer on the game's window itself.
    RendererSurvey();
    // Starts the trial, before SDL_Init, where the display's `directRendering` (nullopt where it
    // did not say) leaves room for a hardware renderer; nothing is asked where ZENK_PRESENT
    // forces the way.
    [[nodiscard]] static RendererSurvey Start(std::optional<bool> directRendering);
    ~RendererSurvey();
    RendererSurvey(RendererSurvey&&) noexcept;
    RendererSurvey& operator=(RendererSurvey&&) noexcept;

    // Why there is no hardware renderer; empty where there is one, or where nothing was asked.
    // The first call waits for the trial's answer, at most a few seconds from its start.
    [[nodiscard]] const std::string& NoHardware();

private:
    std::unique_ptr<QuestionApart> trial_;            // until answered
    std::chrono::steady_clock::time_point deadline_;  // for the trial's answer
    std::string noHardware_;                          // once answered
};

// The presenter for pages of width x height on `window` (not owned) in `mode`, asked before
// the window takes the display (an OpenGL renderer remakes the window it is made on). A
// hardware renderer where `noHardware` finds one and the mode holds the page, else the window
// surface; ZENK_PRESENT=renderer (any renderer) or =surface forces the way. `how` is set to the
// line for stderr: which way, and why.
[[nodiscard]] std::unique_ptr<Presenter> OpenPresenter(SDL_Window* window,
                                                       const SDL_DisplayMode& mode,
                                                       std::int32_t width, std::int32_t height,
                                                       RendererSurvey& noHardware,
                                                       std::string& how);

// Pages straight into the window surface's pixels.
[[nodiscard]] std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window);

// Pages through a renderer on `window` made now: a hardware one (any where `anyKind`), with
// vsync where asked; nullptr, with SDL's error set, where none is made.
[[nodiscard]] std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window, bool anyKind,
                                                           bool vsync);

// Why the desktop's renderers do not count as hardware ones; empty where one does. Tried on a
// window of its own, so that the game's is never remade for OpenGL in vain; SDL's video is
// started already.
[[nodiscard]] std::string NoHardwareRenderer();

}  // namespace zenk::sdlhost
