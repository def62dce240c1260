// The X server that DISPLAY names, asked before SDL connects (DisplayProbe.h), and the wait on
// its socket.
#include "host/os/DisplayServer.h"

#include <poll.h>

#include <cstdlib>
#include <string_view>

#include "host/posix/DisplayProbe.h"

namespace zenk {

namespace {

// How long a display may take to answer the connection setup: a live server answers within a
// round trip, which a slow forwarded connection keeps well under a second.
constexpr std::chrono::seconds kDisplayPatience{5};

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

// SDL goes to X first wherever DISPLAY is set; a dead server would hold it there for good, and
// one that nothing listens at would report only as "x11 not available".
std::string UnreachableDisplay(const std::string& videoDriver) {
    const bool xOnly = videoDriver == "x11";
    if (!videoDriver.empty() && !xOnly) return "";
    const char* const display = std::getenv("DISPLAY");
    if (!Named(display)) return "";
    const std::string named = std::string("DISPLAY=") + display;
    const DisplayProbe probe = ProbeDisplay(display, kDisplayPatience);
    if (probe.answer == DisplayAnswer::Silent)
        return "the display at " + named + " does not answer";
    // With Wayland at hand SDL goes on to it.
    const bool waylandToo = !xOnly && Named(std::getenv("WAYLAND_DISPLAY"));
    if (probe.answer == DisplayAnswer::NotListening && !waylandToo)
        return "nothing listens at " + named + ": " + probe.detail;
    return "";
}

bool SocketSpeaks(int socket, std::chrono::nanoseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>((timeout - seconds).count())};
    pollfd readable{socket, POLLIN, 0};
    return ppoll(&readable, 1, &wait, nullptr) != 0;
}

}  // namespace zenk
