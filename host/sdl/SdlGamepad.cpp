// SPDX-License-Identifier: Zlib
// The gamepads, through SDL's game-controller API, which names a pad's buttons and axes alike
// whatever its make.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "host/Host.h"
#include "host/sdl/SdlHostState.h"

namespace zenk::sdlhost {

namespace {

// The keys a pad presses, in the order of their bits in a pad's and the pads' sets.
constexpr std::int32_t kPadKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Escape};
constexpr std::uint8_t kLeft = 1 << 0;
constexpr std::uint8_t kRight = 1 << 1;
constexpr std::uint8_t kUp = 1 << 2;
constexpr std::uint8_t kDown = 1 << 3;
constexpr std::uint8_t kEscape = 1 << 4;

// The stick presses its key past a quarter of its travel and lets go only once back inside a
// fifth: a stick resting near the edge of the dead zone does not chatter.
constexpr int kStickPress = 8000;
constexpr int kStickRelease = 6000;

std::uint8_t KeyOfButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return kLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return kRight;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return kUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return kDown;
        case SDL_CONTROLLER_BUTTON_BACK:
            return kEscape;
        default:
            return 0;
    }
}

// The stick's direction on one axis after `value`, from the direction `was` before it.
int StickDirection(int was, Sint16 value) {
    if (value >= kStickPress) return 1;
    if (value <= -kStickPress) return -1;
    // Between the two zones a direction holds, on its own side of the middle only.
    const bool held = value >= kStickRelease || value <= -kStickRelease;
    return held && (value > 0) == (was > 0) ? was : 0;
}

std::uint8_t StickKeys(int x, int y) {
    return static_cast<std::uint8_t>((x < 0 ? kLeft : 0) | (x > 0 ? kRight : 0) |
                                     (y < 0 ? kUp : 0) | (y > 0 ? kDown : 0));
}

}  // namespace

void Gamepads::Open() { open_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

void Gamepads::Close() {
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_ = false;
}

void Gamepads::Handle(const SDL_Event& event, KeyLatch& keys) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Add(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Remove(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* const pad = Find(event.cbutton.which)) {
                const std::uint8_t key = KeyOfButton(event.cbutton.button);
                pad->buttons = event.cbutton.state == SDL_PRESSED
                                   ? static_cast<std::uint8_t>(pad->buttons | key)
                                   : static_cast<std::uint8_t>(pad->buttons & ~key);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* const pad = Find(event.caxis.which)) {
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    pad->stickX = StickDirection(pad->stickX, event.caxis.value);
                else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    pad->stickY = StickDirection(pad->stickY, event.caxis.value);
            }
            break;
        default:
            return;
    }
    Follow(keys);
}

void Gamepads::Forget() {
    held_ = 0;
    for (Pad& pad : pads_) pad = Pad{pad.controller, pad.id};
}

// SDL reports the pads already there when the subsystem starts, and may report one twice.
void Gamepads::Add(int deviceIndex) {
    if (Find(SDL_JoystickGetDeviceInstanceID(deviceIndex)) != nullptr) return;
    SDL_GameController* const controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    pads_.push_back(
        {controller, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))});
}

void Gamepads::Remove(SDL_JoystickID id) {
    Pad* const gone = Find(id);
    if (gone == nullptr) return;
    SDL_GameControllerClose(gone->controller);
    pads_.erase(pads_.begin() + (gone - pads_.data()));
}

Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
    const auto found =
        std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
    return found != pads_.end() ? &*found : nullptr;
}

void Gamepads::Follow(KeyLatch& keys) {
    std::uint8_t held = 0;
    for (const Pad& pad : pads_) held |= pad.buttons | StickKeys(pad.stickX, pad.stickY);
    for (std::size_t i = 0; i < std::size(kPadKeys); ++i) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
        if ((held & bit) == (held_ & bit)) continue;
        if ((held & bit) != 0)
            keys.Press(kPadKeys[i], KeySource::Gamepads);
        else
            keys.Release(kPadKeys[i], KeySource::Gamepads);
    }
    held_ = held;
}

}  // namespace zenk::sdlhost
