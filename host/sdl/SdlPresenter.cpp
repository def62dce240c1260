// SPDX-License-Identifier: Zlib
// Which way pages go to the screen: through a hardware renderer where the desktop has one and
// the mode holds the page, else straight into the window surface.
#include "host/sdl/SdlPresenter.h"

#include <cstdlib>
#include <string_view>

#include "host/os/QuestionApart.h"
#include "host/os/Scarcity.h"

namespace zenk::sdlhost {

namespace {

// A present that waits for the refresh holds up only the rest of its frame (the move and the
// compose, well under a millisecond), not the next frame's start, so long as one refresh and
// that rest stay inside the game's 30 ms between frames; slower displays, and those that do not
// say their rate, go without vsync rather than risk the game's pace.
constexpr int kSlowestVsyncHertz = 40;

// A driver answers a trial renderer within a few hundred milliseconds, even from a cold disk;
// one slower than this holds up the start for longer than the surface's tearing costs.
constexpr std::chrono::seconds kTrialPatience{3};

enum class Way { Chosen, Renderer, Surface };

// ZENK_PRESENT=renderer or =surface forces the way; anything else leaves it to the host.
Way ForcedWay() {
    const char* const forced = std::getenv("ZENK_PRESENT");
    const std::string_view way = forced != nullptr ? forced : "";
    return way == "renderer" ? Way::Renderer : way == "surface" ? Way::Surface : Way::Chosen;
}

std::unique_ptr<Presenter> Surface(SDL_Window* window, const std::string& why, std::string& how) {
    auto surface = SurfacePresenter(window);
    how = surface->Description() + " (" + why + ")";
    return surface;
}

// Whether the environment sends OpenGL to a driver of its choosing, which may render on the
// graphics card without the display's help (Mesa's zink over Vulkan, say): only a trial can
// tell then.
bool DriverChosen() {
    for (const char* const variable : {"LIBGL_DRIVERS_PATH", "MESA_LOADER_DRIVER_OVERRIDE",
                                       "GALLIUM_DRIVER", "__GLX_VENDOR_LIBRARY_NAME"}) {
        const char* const value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// In the process apart: SDL of its own, on the display the game's will use.
std::string TryRenderer() {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return NoHardwareRenderer();
    const std::string scarce = ScarceResources();
    return std::string("no hardware renderer: SDL did not start for its trial (") + SDL_GetError() +
           (scarce.empty() ? ")" : "; " + scarce + ")");
}

}  // namespace

RendererSurvey::RendererSurvey() = default;
RendererSurvey::~RendererSurvey() = default;
RendererSurvey::RendererSurvey(RendererSurvey&&) noexcept = default;
RendererSurvey& RendererSurvey::operator=(RendererSurvey&&) noexcept = default;

RendererSurvey RendererSurvey::Start(std::optional<bool> directRendering) {
    RendererSurvey survey;
    if (ForcedWay() != Way::Chosen) return survey;
    if (directRendering == false && !DriverChosen()) {
        survey.noHardware_ = "no hardware renderer: the display offers no direct rendering";
        return survey;
    }
    survey.deadline_ = std::chrono::steady_clock::now() + kTrialPatience;
    survey.trial_ = std::make_unique<QuestionApart>(TryRenderer);
    return survey;
}

const std::string& RendererSurvey::NoHardware() {
    if (trial_ == nullptr) return noHardware_;
    std::string why;
    const auto answer = trial_->Answer(deadline_, why);
    noHardware_ = answer ? *answer : "no hardware renderer: the trial renderer " + why;
    trial_.reset();
    return noHardware_;
}

std::unique_ptr<Presenter> OpenPresenter(SDL_Window* window, const SDL_DisplayMode& mode,
                                         std::int32_t width, std::int32_t height,
                                         RendererSurvey& noHardware, std::string& how) {
    const Way forced = ForcedWay();
    if (forced == Way::Surface) return Surface(window, "ZENK_PRESENT=surface", how);
    // The renderer's whole-number scale does not go below 1; the surface's shrinks the page.
    if (mode.w < width || mode.h < height)
        return Surface(window, "the screen is smaller than the page", how);
    const bool anyKind = forced == Way::Renderer;
    if (!anyKind && !noHardware.NoHardware().empty())
        return Surface(window, noHardware.NoHardware(), how);
    const bool vsync = mode.refresh_rate >= kSlowestVsyncHertz;
    auto renderer = RendererPresenter(window, anyKind, vsync);
    if (renderer == nullptr)
        return Surface(window, std::string("no renderer: ") + SDL_GetError(), how);
    how = renderer->Description() + (anyKind ? " (ZENK_PRESENT=renderer)" : "");
    return renderer;
}

}  // namespace zenk::sdlhost
