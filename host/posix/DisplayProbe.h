// SPDX-License-Identifier: Zlib
#pragma once
// Whether the X display that DISPLAY names answers (ReachDisplay's question on X): the probe
// sends the X connection-setup request and waits a bounded time for the first byte of any reply;
// success, failure and a demand for authentication all prove a live server. The request carries
// the cookie the X library would send (XAuthority.h): a server that takes the probe as its client
// lists its extensions to it, and stays up for the windowing library while the probe's
// connection is held (an X server starts afresh as its last client leaves). On Wayland, whether
// the compositor answers a registry round trip, and whether it has an input seat among its
// globals (SDL cannot start without one).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/os/DisplayServer.h"

namespace zenk {

// A place to connect to: a Unix socket (abstract when the path starts with '@') or host:port.
struct DisplayEndpoint {
    std::string path;  // empty for TCP
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const DisplayEndpoint&) const = default;
};

// The endpoints of a display name in the order the X library tries them; none for a name that is
// not one. ":N" and "unix:N": the abstract socket "@/tmp/.X11-unix/XN", then that file;
// "host:N" or "tcp/host:N": TCP port 6000 + N on each address; "/path": that socket.
[[nodiscard]] std::vector<DisplayEndpoint> DisplayEndpoints(const std::string& display);

enum class DisplayAnswer {
    Answers,       // a server replied
    NotListening,  // no endpoint took the connection
    Silent,        // connected, but no reply came in time, or the connection was closed unanswered
    Unknown,       // the name is no display name this probe knows
};

struct DisplayProbe {
    DisplayAnswer answer = DisplayAnswer::Unknown;
    std::string detail;  // for NotListening, why the last endpoint refused
    // Where the server took the probe as its client: the names of its extensions, and the
    // connection, still open.
    std::optional<std::vector<std::string>> extensions;
    DisplayConnection connection;
};

// The first endpoint that takes the connection decides; `patience` bounds the connecting, the
// wait for the reply and the listing of the extensions. `authority` is the X authority file's
// bytes, in which the probe finds its cookie; without one it sends none.
[[nodiscard]] DisplayProbe ProbeDisplay(const std::string& display,
                                        std::chrono::milliseconds patience,
                                        std::string_view authority = {});

struct WaylandProbe {
    DisplayAnswer answer = DisplayAnswer::Unknown;  // Unknown: a protocol error, or no Wayland
    bool seat = false;                              // a wl_seat is among the globals
    std::string detail;                             // for NotListening, why it refused
};

// Connects to the compositor's socket at `socketPath`, asks for its registry and a sync by hand
// over the wire protocol, and reads the globals until the sync is done; `patience` bounds it all.
[[nodiscard]] WaylandProbe ProbeWayland(const std::string& socketPath,
                                        std::chrono::milliseconds patience);

// The socket a Wayland client connects to: WAYLAND_DISPLAY's value (`display`, "wayland-0"
// where unset) as a path when absolute, else in the runtime directory (XDG_RUNTIME_DIR); empty
// where there is none.
[[nodiscard]] std::string WaylandSocketPath(const char* display, const char* runtimeDirectory);

}  // namespace zenk
