// SPDX-License-Identifier: Zlib
#include "host/sdl/SdlX11.h"

#include <SDL_syswm.h>

#include <cstdio>

namespace zenk::sdlhost {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X library's calls the host borrows, found once; any of them null where it could not be.
struct XCalls {
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Window (*selectionOwner)(Display*, Atom) = nullptr;
    Status (*windowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    int (*moveResizeWindow)(Display*, Window, int, int, unsigned, unsigned) = nullptr;
};

// Call is deduced from the field passed in, so the cast takes whatever signature XCalls declares.
// Nothing checks it against the library, so each field must match Xlib's own prototype exactly. A
// name that isn't found leaves its field null.
template <typename Call>
void Borrow(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(SDL_LoadFunction(library, name));
}

// Kept loaded for the program's life: SDL keeps the library too.
const XCalls& Calls() {
    // The lookup runs once, on first use, and its result is final: if the library doesn't load,
    // all five pointers stay null for good, so callers test the ones they need before each use.
    static const XCalls calls = [] {
        XCalls found;
        void* const library = SDL_LoadObject("libX11.so.6");
        if (library == nullptr) return found;
        Borrow(library, "XInternAtom", found.internAtom);
        Borrow(library, "XGetSelectionOwner", found.selectionOwner);
        Borrow(library, "XGetWindowAttributes", found.windowAttributes);
        Borrow(library, "XSelectInput", found.selectInput);
        Borrow(library, "XMoveResizeWindow", found.moveResizeWindow);
        return found;
    }();
    return calls;
}

struct XWindow {
    Display* display;
    Window window;
};

// The gate in front of every X access here: nullopt for a null window or one that another video
// driver made. The display connection returned is SDL's own, so it must not be closed.
std::optional<XWindow> OnX(SDL_Window* window) {
    SDL_SysWMinfo system{};
    // SDL fills the structure only if it first finds the caller's version there.
    SDL_VERSION(&system.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &system) != SDL_TRUE ||
        system.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return XWindow{system.info.x11.display, system.info.x11.window};
}

bool IsColourMapped(const Visual& visual) {
    return visual.c_class != TrueColor && visual.c_class != DirectColor;
}

}  // namespace

// Answers true when it can't find out, so a caller assumes a manager unless X says there is none.
bool WindowManagerRuns(SDL_Window* window) {
    const auto x = OnX(window);
    const XCalls& calls = Calls();
    if (!x || calls.internAtom == nullptr || calls.selectionOwner == nullptr) return true;
    // A window manager owns the selection WM_Sn of the screen it manages.
    char selection[32];
    std::snprintf(selection, sizeof selection, "WM_S%d", DefaultScreen(x->display));
    // False makes X create the atom if it doesn't exist yet. On screen 0 the name is "WM_S0"; with
    // no owner the result is None.
    return calls.selectionOwner(x->display, calls.internAtom(x->display, selection, False)) != None;
}

bool ScreenIsColourMapped(SDL_Window* window) {
    const auto x = OnX(window);
    return x && IsColourMapped(*DefaultVisual(x->display, DefaultScreen(x->display)));
}

std::optional<int> ScreenDepth(SDL_Window* window) {
    const auto x = OnX(window);
    if (!x) return std::nullopt;
    return DefaultDepth(x->display, DefaultScreen(x->display));
}

std::optional<std::string> EightBitChannelVisual(SDL_Window* window) {
    const auto x = OnX(window);
    if (!x) return std::nullopt;
    const Screen* const screen = DefaultScreenOfDisplay(x->display);
    for (int d = 0; d < screen->ndepths; ++d) {
        const Depth& depth = screen->depths[d];
        // A 30-bit visual is passed over here, and the masks below also turn away visuals with
        // another channel order. The first match in the server's order wins.
        if (depth.depth != 24 && depth.depth != 32) continue;
        for (int v = 0; v < depth.nvisuals; ++v) {
            const Visual& visual = depth.visuals[v];
            if (visual.c_class == TrueColor && visual.red_mask == 0xFF0000 &&
                visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF)
                return std::to_string(visual.visualid);
        }
    }
    return std::nullopt;
}

void WatchScreenSize(SDL_Window* window) {
    const auto x = OnX(window);
    const XCalls& calls = Calls();
    if (!x || calls.windowAttributes == nullptr || calls.selectInput == nullptr) return;
    // What this client already hears of the root window (SDL's own choices) stays.
    const Window root = DefaultRootWindow(x->display);
    XWindowAttributes attributes{};
    // Without the current mask, the call below would replace SDL's event choices instead of adding
    // to them.
    if (calls.windowAttributes(x->display, root, &attributes) == 0) return;
    calls.selectInput(x->display, root, attributes.your_event_mask | StructureNotifyMask);
    // SDL drops these raw system events unless they are enabled.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<SDL_Rect> ScreenResized(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // Ordinary windows send ConfigureNotify too when they move or resize; only the root's stands
    // for the screen.
    if (x.type != ConfigureNotify || x.xconfigure.window != DefaultRootWindow(x.xany.display))
        return std::nullopt;
    return SDL_Rect{0, 0, x.xconfigure.width, x.xconfigure.height};
}

// Width and height must be above zero: X rejects zero with an error, and a negative value would
// become huge when cast to unsigned.
void PlaceWindow(SDL_Window* window, const SDL_Rect& where) {
    const auto x = OnX(window);
    const XCalls& calls = Calls();
    if (!x || calls.moveResizeWindow == nullptr) return;
    calls.moveResizeWindow(x->display, x->window, where.x, where.y, static_cast<unsigned>(where.w),
                           static_cast<unsigned>(where.h));
}

#else

// These match what the X versions return when OnX finds no X window, so MakeWindow keeps its first
// window and leaves an unknown depth at 0.
bool WindowManagerRuns(SDL_Window*) { return true; }
bool ScreenIsColourMapped(SDL_Window*) { return false; }
std::optional<int> ScreenDepth(SDL_Window*) { return std::nullopt; }
std::optional<std::string> EightBitChannelVisual(SDL_Window*) { return std::nullopt; }
void WatchScreenSize(SDL_Window*) {}
std::optional<SDL_Rect> ScreenResized(const SDL_Event&) { return std::nullopt; }
void PlaceWindow(SDL_Window*, const SDL_Rect&) {}

#endif

}  // namespace zenk::sdlhost
