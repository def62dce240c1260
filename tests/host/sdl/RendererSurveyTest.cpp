// SPDX-License-Identifier: Zlib
// When the SDL host asks a trial renderer whether the desktop has a hardware one, under SDL's
// dummy video driver (where the trial finds none): not where the display offers no direct
// rendering, unless the environment chooses OpenGL's driver; never where ZENK_PRESENT forces
// the way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/sdl/SdlPresenter.h"

namespace zenk::testing {
namespace {

TEST(RendererSurveyTest, ATrialIsAskedOnlyWhereAHardwareRendererCanExist) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string notAsked = "no hardware renderer: the display offers no direct rendering";
    const std::string trialSays = "no hardware renderer";
    struct Case {
        const char* what;
        std::optional<bool> directRendering;
        const char* variable;  // set to `value` for the case
        const char* value;
        std::string noHardware;
    };
    for (const Case& c : {
             Case{"no direct rendering", false, nullptr, nullptr, notAsked},
             Case{"direct rendering", true, nullptr, nullptr, trialSays},
             Case{"a display that did not say", std::nullopt, nullptr, nullptr, trialSays},
             Case{"drivers from a folder of the player's", false, "LIBGL_DRIVERS_PATH", "/nowhere",
                  trialSays},
             Case{"a driver named", false, "GALLIUM_DRIVER", "zink", trialSays},
             Case{"a driver's name left empty", false, "MESA_LOADER_DRIVER_OVERRIDE", "", notAsked},
             Case{"the window surface forced", true, "ZENK_PRESENT", "surface", ""},
         }) {
        if (c.variable != nullptr) setenv(c.variable, c.value, 1);
        auto survey = sdlhost::RendererSurvey::Start(c.directRendering);
        EXPECT_EQ(survey.NoHardware(), c.noHardware) << c.what;
        if (c.variable != nullptr) unsetenv(c.variable);
    }
}

}  // namespace
}  // namespace zenk::testing
