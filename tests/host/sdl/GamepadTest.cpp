// SPDX-License-Identifier: Zlib
// The SDL host's gamepads, driven through SDL's virtual joysticks under its dummy video driver:
// what each pad's buttons and stick hold, pads that come and go, and keys held by the keyboard
// and a pad at once.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/sdl/SdlHost.h"

namespace zenk::testing {
namespace {

// One thing that happens to the pads or the keyboard, and the keys held after it.
struct Step {
    enum Kind { Button, Axis, Unplug, Plug, Keyboard } kind;
    int pad = 0;            // which of the test's pads
    int which = 0;          // the button, the axis or the scancode
    int value = 0;          // pressed (1) or not; the axis's value
    const char* held = "";  // of "LRUDE": Left, Right, Up, Down, Escape
};

Step Press(int pad, int button, const char* held) { return {Step::Button, pad, button, 1, held}; }
Step Let(int pad, int button, const char* held) { return {Step::Button, pad, button, 0, held}; }
Step Stick(int pad, int axis, int value, const char* held) {
    return {Step::Axis, pad, axis, value, held};
}
Step Unplug(int pad, const char* held) { return {Step::Unplug, pad, 0, 0, held}; }
Step Plug(int pad, const char* held) { return {Step::Plug, pad, 0, 0, held}; }
Step Key(int scancode, bool down, const char* held) {
    return {Step::Keyboard, 0, scancode, down ? 1 : 0, held};
}

constexpr int kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr int kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr int kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr int kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int kBack = SDL_CONTROLLER_BUTTON_BACK;
constexpr int kX = SDL_CONTROLLER_AXIS_LEFTX;
constexpr int kY = SDL_CONTROLLER_AXIS_LEFTY;

class GamepadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    ~GamepadTest() override {
        for (SDL_Joystick* joystick : pads_)
            if (joystick != nullptr) SDL_JoystickClose(joystick);
    }

    // Plugs in pad number `pad`, a game controller with every button and axis.
    void Attach(int pad) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index)) << "no mapping for the virtual pad";
        if (pads_.size() <= static_cast<std::size_t>(pad)) pads_.resize(pad + 1, nullptr);
        pads_[pad] = SDL_JoystickOpen(index);
        ASSERT_NE(pads_[pad], nullptr) << SDL_GetError();
        // The host opens it at the next pump, as a pad plugged in and then pressed.
        Pump();
    }

    // Unplugs pad number `pad`: its device index is wherever SDL has it now.
    void Detach(int pad) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(pads_[pad]);
        SDL_JoystickClose(pads_[pad]);
        pads_[pad] = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
            }
        }
    }

    void Do(const Step& step) {
        switch (step.kind) {
            case Step::Button:
                ASSERT_EQ(SDL_JoystickSetVirtualButton(pads_[step.pad], step.which, step.value), 0);
                break;
            case Step::Axis:
                ASSERT_EQ(SDL_JoystickSetVirtualAxis(pads_[step.pad], step.which,
                                                     static_cast<Sint16>(step.value)),
                          0);
                break;
            case Step::Unplug:
                Detach(step.pad);
                break;
            case Step::Plug:
                Attach(step.pad);
                break;
            case Step::Keyboard: {
                SDL_Event key{};
                key.type = step.value != 0 ? SDL_KEYDOWN : SDL_KEYUP;
                key.key.state = step.value != 0 ? SDL_PRESSED : SDL_RELEASED;
                key.key.keysym.scancode = static_cast<SDL_Scancode>(step.which);
                ASSERT_EQ(SDL_PushEvent(&key), 1);
                break;
            }
        }
        Pump();
    }

    // A pump hands the host what the test set; key state is no message.
    void Pump() {
        HostMessage message;
        while (host_.PollEvent(message)) {
        }
    }

    // The keys held now, as a step names them.
    std::string Held() const {
        std::string held;
        const std::pair<char, std::int32_t> keys[] = {{'L', Key::Left},
                                                      {'R', Key::Right},
                                                      {'U', Key::Up},
                                                      {'D', Key::Down},
                                                      {'E', Key::Escape}};
        for (const auto& [name, key] : keys)
            if (host_.KeyIsDown(key)) held += name;
        return held;
    }

    void Run(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Do(steps[i]);
            if (HasFatalFailure()) return;
            EXPECT_EQ(Held(), steps[i].held) << "after step " << i + 1;
        }
    }

    SdlHost host_;
    std::vector<SDL_Joystick*> pads_;  // the test's own handles on its virtual pads
};

TEST_F(GamepadTest, TheDpadAndBackHoldTheArrowsAndEscape) {
    Attach(0);
    Run({Press(0, kLeft, "L"), Let(0, kLeft, ""), Press(0, kRight, "R"), Press(0, kUp, "RU"),
         Press(0, kDown, "RUD"), Press(0, kBack, "RUDE"), Let(0, kUp, "RDE"), Let(0, kRight, "DE"),
         Let(0, kBack, "D"), Let(0, kDown, ""),
         // Other buttons press nothing.
         Press(0, SDL_CONTROLLER_BUTTON_A, ""), Press(0, SDL_CONTROLLER_BUTTON_START, "")});
}

TEST_F(GamepadTest, APressCountsOnceForTheLatch) {
    Attach(0);
    (void)host_.KeyPressedSinceLastQuery(Key::Left);
    Run({Press(0, kLeft, "L"), Let(0, kLeft, "")});
    EXPECT_TRUE(host_.KeyPressedSinceLastQuery(Key::Left));
    EXPECT_FALSE(host_.KeyPressedSinceLastQuery(Key::Left));
}

TEST_F(GamepadTest, TheStickPressesPastItsDeadZoneAndLetsGoInsideASmallerOne) {
    Attach(0);
    Run({Stick(0, kX, 7999, ""), Stick(0, kX, 8000, "R"),
         // Between the zones the stick holds what it held, and nothing where it held nothing.
         Stick(0, kX, 6000, "R"), Stick(0, kX, 5999, ""), Stick(0, kX, 7000, ""),
         Stick(0, kX, -7999, ""), Stick(0, kX, -32768, "L"), Stick(0, kX, -6000, "L"),
         // Across the middle at once: the other side, and between the zones there nothing.
         Stick(0, kX, 32767, "R"), Stick(0, kX, -7000, ""), Stick(0, kX, 0, ""),
         Stick(0, kY, -9000, "U"), Stick(0, kX, 9000, "RU"), Stick(0, kY, 9000, "RD"),
         Stick(0, kY, 0, "R"), Stick(0, kX, 0, ""),
         // The right stick presses nothing.
         Stick(0, SDL_CONTROLLER_AXIS_RIGHTX, -32768, "")});
}

TEST_F(GamepadTest, TheStickAndTheDpadHoldAKeyTogether) {
    Attach(0);
    Run({Stick(0, kX, -20000, "L"), Press(0, kLeft, "L"), Stick(0, kX, 0, "L"), Let(0, kLeft, "")});
}

TEST_F(GamepadTest, APadUnpluggedWhileHeldLetsGoOfItsKeys) {
    Attach(0);
    Run({Press(0, kLeft, "L"), Stick(0, kY, 20000, "LD"), Press(0, kBack, "LDE"), Unplug(0, ""),
         // Plugged in again, it starts from nothing held.
         Plug(0, ""), Press(0, kRight, "R")});
}

TEST_F(GamepadTest, TwoPadsHoldAKeyUntilBothLetGo) {
    Attach(0);
    Attach(1);
    Run({Press(0, kLeft, "L"), Press(1, kLeft, "L"), Let(0, kLeft, "L"), Let(1, kLeft, ""),
         Press(0, kUp, "U"), Stick(1, kX, 9000, "RU"), Unplug(1, "U"), Let(0, kUp, ""),
         Press(0, kDown, "D"), Plug(1, "D"), Press(1, kDown, "D"), Unplug(0, "D"),
         Let(1, kDown, "")});
}

TEST_F(GamepadTest, AKeyHeldByTheKeyboardAndAPadIsUpOnlyWhenBothLetGo) {
    Attach(0);
    Run({Key(SDL_SCANCODE_LEFT, true, "L"), Press(0, kLeft, "L"),
         Key(SDL_SCANCODE_LEFT, false, "L"), Let(0, kLeft, ""),
         // The other way round, with Escape.
         Press(0, kBack, "E"), Key(SDL_SCANCODE_ESCAPE, true, "E"), Let(0, kBack, "E"),
         Key(SDL_SCANCODE_ESCAPE, false, ""),
         // A pad unplugged takes only its own hold away.
         Key(SDL_SCANCODE_UP, true, "U"), Press(0, kUp, "U"), Unplug(0, "U"),
         Key(SDL_SCANCODE_UP, false, "")});
}

}  // namespace
}  // namespace zenk::testing
