#pragma once
// Whether the X display that DISPLAY names is there and answers, asked before SDL connects:
// SDL waits without end for a server that accepts the connection and then stays silent (a
// forwarded connection whose far end is gone), and reports a display that nothing listens at
// no better than "x11 not available". The probe sends the X connection-setup request and
// waits a bounded time for the first byte of any reply; success, failure and a demand for
// authentication all prove a live server, so no credentials are sent.
//
// The endpoints are those the X library tries: for ":N" and "unix:N" the abstract socket
// "@/tmp/.X11-unix/XN", then the file /tmp/.X11-unix/XN; for "host:N" (or "tcp/host:N") TCP
// port 6000 + N on each of host's addresses; a name that starts with '/' is a socket's path.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zenk {

// A place to connect to: a Unix socket (abstract when the path starts with '@') or host:port.
struct DisplayEndpoint {
    std::string path;  // empty for TCP
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const DisplayEndpoint&) const = default;
};

// The endpoints of a display name, in the order to try them; none for a name that is not one.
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
};

// The first endpoint that takes the connection decides; `patience` bounds both the connecting
// and the wait for the reply.
[[nodiscard]] DisplayProbe ProbeDisplay(const std::string& display,
                                        std::chrono::milliseconds patience);

}  // namespace zenk
