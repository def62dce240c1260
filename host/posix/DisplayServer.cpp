// SPDX-License-Identifier: Zlib
// The X server that DISPLAY names, asked before SDL connects (DisplayProbe.h), the wait on
// its socket, and the Wayland client library's messages.
#include "host/os/DisplayServer.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstdarg>
#include <cstdlib>
#include <string_view>

#include "host/posix/DisplayProbe.h"

namespace zenk {

namespace {

// How long a display may take to answer the connection setup: a live server answers within a
// round trip, which a slow forwarded connection keeps well under a second.
constexpr std::chrono::seconds kDisplayPatience{5};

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
std::string UnreachableDisplay(const std::string& videoDriver) {
    const bool xOnly = videoDriver == "x11";
    const bool waylandOnly = videoDriver == "wayland";
    if (!videoDriver.empty() && !xOnly && !waylandOnly) return "";
    const char* const display = std::getenv("DISPLAY");
    if (waylandOnly || !Named(display)) return xOnly ? "" : UnusableWayland();
    const std::string named = std::string("DISPLAY=") + display;
    const DisplayProbe probe = ProbeDisplay(display, kDisplayPatience);
    if (probe.answer == DisplayAnswer::Silent)
        return "the display at " + named + " does not answer";
    if (probe.answer != DisplayAnswer::NotListening) return "";
    // With Wayland at hand SDL goes on to it.
    if (!xOnly && Named(std::getenv("WAYLAND_DISPLAY"))) return UnusableWayland();
    return "nothing listens at " + named + ": " + probe.detail;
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
