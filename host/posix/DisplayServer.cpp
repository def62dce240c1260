// SPDX-License-Identifier: Zlib
// The X server that DISPLAY names, asked before SDL connects (DisplayProbe.h), the wait on
// its socket, and the Wayland client library's messages.
#include "host/os/DisplayServer.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <string_view>

#include "host/posix/DisplayProbe.h"
#include "host/posix/XAuthority.h"

namespace zenk {

namespace {

// How long a display may take to answer the connection setup: a live server answers within a
// round trip, which a slow forwarded connection keeps well under a second.
constexpr std::chrono::seconds kDisplayPatience{5};

// The extensions through which an X client renders on the graphics card itself: Mesa's DRI3 and
// DRI2, old drivers' first DRI, NVIDIA's own GLX.
constexpr std::array<std::string_view, 4> kDirectRendering{"DRI3", "DRI2", "XFree86-DRI", "NV-GLX"};

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

void DiscardWaylandMessage(const char*, std::va_list) {}

// SDL without a seat to read keys from does not start: it crashes inside its start-up.
std::string UnusableWayland() {
    const char* const display = std::getenv("WAYLAND_DISPLAY");
    const std::string path = WaylandSocketPath(display, std::getenv("XDG_RUNTIME_DIR"));
    if (path.empty()) return "";
    const std::string named = Named(display) ? std::string("WAYLAND_DISPLAY=") + display : path;
    const WaylandProbe probe = ProbeWayland(path, kDisplayPatience);
    if (probe.answer == DisplayAnswer::Silent)
        return "the Wayland compositor at " + named + " does not answer";
    if (probe.answer == DisplayAnswer::Answers && !probe.seat)
        return "the Wayland compositor at " + named + " has no input seat, so no keyboard";
    return "";
}

}  // namespace

// SDL goes to X first wherever DISPLAY is set; a dead server would hold it there for good, and
// one that nothing listens at would report only as "x11 not available". Where X is not SDL's
// way, it goes to Wayland.
ReachedDisplay ReachDisplay(const std::string& videoDriver) {
    ReachedDisplay reached;
    const bool xOnly = videoDriver == "x11";
    const bool waylandOnly = videoDriver == "wayland";
    if (!videoDriver.empty() && !xOnly && !waylandOnly) return reached;
    const char* const display = std::getenv("DISPLAY");
    if (waylandOnly || !Named(display)) {
        if (!xOnly) reached.unreachable = UnusableWayland();
        return reached;
    }
    const std::string named = std::string("DISPLAY=") + display;
    DisplayProbe probe = ProbeDisplay(display, kDisplayPatience, ReadAuthorityFile());
    if (probe.answer == DisplayAnswer::Silent) {
        reached.unreachable = "the display at " + named + " does not answer";
    } else if (probe.answer == DisplayAnswer::NotListening) {
        // With Wayland at hand SDL goes on to it.
        reached.unreachable = !xOnly && Named(std::getenv("WAYLAND_DISPLAY"))
                                  ? UnusableWayland()
                                  : "nothing listens at " + named + ": " + probe.detail;
    } else if (probe.extensions) {
        reached.directRendering = std::any_of(
            probe.extensions->begin(), probe.extensions->end(), [](const std::string& name) {
                return std::find(kDirectRendering.begin(), kDirectRendering.end(), name) !=
                       kDirectRendering.end();
            });
        reached.probe = std::move(probe.connection);
    }
    return reached;
}

void DisplayConnection::Close() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

bool SocketSpeaks(int socket, std::chrono::nanoseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>((timeout - seconds).count())};
    pollfd readable{socket, POLLIN, 0};
    return ppoll(&readable, 1, &wait, nullptr) != 0;
}

// SDL tries Wayland wherever X is not named, and the client library prints "error:
// XDG_RUNTIME_DIR is invalid or not set in the environment." itself, through its log handler;
// the library is one copy in the process, the one SDL links, so its handler is set here.
void QuietDisplayLibrary() {
    void* const wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (wayland == nullptr) return;  // no Wayland, no noise
    using SetHandler = void (*)(void (*)(const char*, std::va_list));
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client")))
        set(&DiscardWaylandMessage);
}

}  // namespace zenk
