// SPDX-License-Identifier: Zlib
#pragma once
// What the SDL host asks of the X server itself, where SDL has no call for it: whether a window
// manager runs, a visual SDL can draw into on a screen whose own it cannot name (30 bits a
// pixel), and the screen's size as it changes under the game (a resolution change with nobody
// to re-place the window). SDL's X library serves these calls, borrowed from it rather than
// linked a second time. Off X (another video driver, a build without X) each does nothing and
// says nothing is known.

#include <SDL.h>

#include <optional>
#include <string>

namespace zenk::sdlhost {

// Whether a window manager runs on the window's X screen; true off X, where the desktop always
// has one.
[[nodiscard]] bool WindowManagerRuns(SDL_Window* window);

// Whether the window's screen shows its pixels through a colour map (8-bit X screens).
[[nodiscard]] bool ScreenIsColourMapped(SDL_Window* window);

// The depth of the window's screen in bits; nullopt off X.
[[nodiscard]] std::optional<int> ScreenDepth(SDL_Window* window);

// A true-colour visual with 8 bits a channel on the window's screen, as the value of SDL's hint
// SDL_VIDEO_X11_WINDOW_VISUALID; nullopt where there is none, or off X.
[[nodiscard]] std::optional<std::string> EightBitChannelVisual(SDL_Window* window);

// From now on a change of the screen's size arrives as an SDL_SYSWMEVENT that ScreenResized
// reads.
void WatchScreenSize(SDL_Window* window);

// The screen's new size where the event says it changed: the root window's rectangle.
[[nodiscard]] std::optional<SDL_Rect> ScreenResized(const SDL_Event& event);

// Moves and sizes the window by itself, where SDL would not (its own calls leave a full-screen
// window where it is).
void PlaceWindow(SDL_Window* window, const SDL_Rect& where);

}  // namespace zenk::sdlhost
