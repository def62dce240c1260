// SPDX-License-Identifier: Zlib
#include "host/posix/DisplayProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zenk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kFirstTcpPort = 6000;
constexpr char kLocalSocketFolder[] = "/tmp/.X11-unix/X";

// The setup request without authentication: byte order ('l', little-endian), an unused byte,
// protocol 11.0, and zero-length name and data of the authorisation protocol.
constexpr std::array<std::uint8_t, 12> kSetupRequest{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A socket descriptor closed on leaving.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` on the socket until the deadline; false on timeout.
bool WaitFor(const Socket& socket, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{socket.Get(), events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

enum class Connection { Made, Refused, Stuck };

// Connects without blocking past the deadline; `error` says why when refused.
Connection Connect(const Socket& socket, const sockaddr* address, socklen_t length,
                   Clock::time_point deadline, int& error) {
    if (socket.Get() < 0) {
        error = errno;
        return Connection::Refused;
    }
    if (connect(socket.Get(), address, length) == 0) return Connection::Made;
    // A Unix listener whose queue is full takes nobody: as good as silent.
    if (errno == EAGAIN) return Connection::Stuck;
    if (errno != EINPROGRESS) {
        error = errno;
        return Connection::Refused;
    }
    if (!WaitFor(socket, POLLOUT, deadline)) return Connection::Stuck;
    socklen_t size = sizeof error;
    if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0 ? Connection::Made : Connection::Refused;
}

// After a connection: whether any reply byte comes before the deadline.
DisplayAnswer Ask(const Socket& socket, Clock::time_point deadline) {
    if (send(socket.Get(), kSetupRequest.data(), kSetupRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kSetupRequest.size()))
        return DisplayAnswer::Silent;
    if (!WaitFor(socket, POLLIN, deadline)) return DisplayAnswer::Silent;
    std::uint8_t first = 0;
    return recv(socket.Get(), &first, 1, 0) == 1 ? DisplayAnswer::Answers : DisplayAnswer::Silent;
}

Socket OpenSocket(int family) {
    return Socket(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// What is said once connected, until the deadline: the server's answer.
using Conversation = std::function<DisplayAnswer(const Socket&, Clock::time_point)>;

// One endpoint: the answer, or NotListening with `why` set.
DisplayAnswer ProbeEndpoint(const DisplayEndpoint& endpoint, Clock::time_point deadline,
                            std::string& why, const Conversation& talk) {
    int error = 0;
    const auto probe = [&](const sockaddr* address, socklen_t length, int family) {
        const Socket socket = OpenSocket(family);
        switch (Connect(socket, address, length, deadline, error)) {
            case Connection::Made:
                return talk(socket, deadline);
            case Connection::Stuck:
                return DisplayAnswer::Silent;
            case Connection::Refused:
                break;
        }
        why = std::strerror(error);
        return DisplayAnswer::NotListening;
    };
    if (!endpoint.path.empty()) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (endpoint.path.size() >= sizeof address.sun_path) {
            why = std::strerror(ENAMETOOLONG);
            return DisplayAnswer::NotListening;
        }
        std::memcpy(address.sun_path, endpoint.path.data(), endpoint.path.size());
        // An abstract name starts with a zero byte and is exactly as long as given.
        if (endpoint.path.front() == '@') address.sun_path[0] = '\0';
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.path.size());
        return probe(reinterpret_cast<const sockaddr*>(&address), length, AF_UNIX);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int failure = getaddrinfo(endpoint.host.c_str(),
                                        std::to_string(endpoint.port).c_str(), &hints, &found);
        failure != 0) {
        why = gai_strerror(failure);
        return DisplayAnswer::NotListening;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const DisplayAnswer answer = probe(a->ai_addr, a->ai_addrlen, a->ai_family);
        if (answer != DisplayAnswer::NotListening) return answer;
    }
    return DisplayAnswer::NotListening;
}

// Wayland's messages: the object, then the size in bytes (header included) over the opcode,
// each a 32-bit word in the machine's own order, then the arguments.
constexpr std::size_t kWaylandHeader = 8;
constexpr std::uint32_t kWaylandDisplay = 1;
constexpr std::uint32_t kWaylandRegistry = 2;  // the ids this client makes, in order
constexpr std::uint32_t kWaylandCallback = 3;

constexpr std::uint32_t WaylandWord(std::uint32_t size, std::uint32_t opcode) {
    return size << 16 | opcode;
}

// wl_display.get_registry (opcode 1) and wl_display.sync (opcode 0): the registry's globals
// come before the sync's done.
constexpr std::array<std::uint32_t, 6> kRegistryRoundTrip{kWaylandDisplay,    WaylandWord(12, 1),
                                                          kWaylandRegistry,   kWaylandDisplay,
                                                          WaylandWord(12, 0), kWaylandCallback};

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

// The interface a wl_registry.global event (name, interface, version) announces; empty where
// the message is too short for it.
std::string_view GlobalInterface(const std::vector<std::uint8_t>& message) {
    constexpr std::size_t kString = kWaylandHeader + 4;
    if (message.size() < kString + 4) return {};
    const std::uint32_t length = WordAt(message, kString);  // with its closing zero byte
    if (length == 0 || length > message.size() - kString - 4) return {};
    return {reinterpret_cast<const char*>(message.data() + kString + 4), length - 1};
}

// The registry's first round trip: Answers once the sync is done, with `seat` set where a
// wl_seat was among the globals; Unknown where the compositor reports an error or speaks
// something else.
DisplayAnswer AskRegistry(const Socket& socket, Clock::time_point deadline, bool& seat) {
    if (send(socket.Get(), kRegistryRoundTrip.data(), sizeof kRegistryRoundTrip, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof kRegistryRoundTrip))
        return DisplayAnswer::Silent;
    std::vector<std::uint8_t> heard;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        while (heard.size() >= kWaylandHeader) {
            const std::uint32_t object = WordAt(heard, 0);
            const std::uint32_t word = WordAt(heard, 4);
            const std::size_t size = word >> 16;
            const std::uint32_t opcode = word & 0xFFFF;
            if (size < kWaylandHeader || size % 4 != 0) return DisplayAnswer::Unknown;
            if (heard.size() < size) break;
            const std::vector<std::uint8_t> message(heard.begin(), heard.begin() + size);
            heard.erase(heard.begin(), heard.begin() + size);
            // wl_display.error, wl_registry.global, wl_callback.done: each event opcode 0.
            if (opcode != 0) continue;
            if (object == kWaylandDisplay) return DisplayAnswer::Unknown;
            if (object == kWaylandCallback) return DisplayAnswer::Answers;
            if (object == kWaylandRegistry && GlobalInterface(message) == "wl_seat") seat = true;
        }
        if (!WaitFor(socket, POLLIN, deadline)) return DisplayAnswer::Silent;
        const ssize_t got = recv(socket.Get(), chunk.data(), chunk.size(), 0);
        if (got <= 0) return DisplayAnswer::Silent;
        heard.insert(heard.end(), chunk.begin(), chunk.begin() + got);
    }
}

// The display number of "N" or "N.S"; nullopt for anything else.
std::optional<unsigned> DisplayNumber(std::string_view text) {
    text = text.substr(0, text.find('.'));
    unsigned number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::vector<DisplayEndpoint> DisplayEndpoints(const std::string& display) {
    if (display.starts_with('/')) return {{display, "", 0}};
    const auto colon = display.rfind(':');
    // "host::N" is DECnet, which no X library of today speaks.
    if (colon == std::string::npos || (colon > 0 && display[colon - 1] == ':')) return {};
    const auto number = DisplayNumber(std::string_view(display).substr(colon + 1));
    if (!number) return {};
    std::string host = display.substr(0, colon);
    std::string protocol;
    if (const auto slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    if (protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"))) {
        const std::string file = kLocalSocketFolder + std::to_string(*number);
        return {{"@" + file, "", 0}, {file, "", 0}};
    }
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
        return {};
    if (*number > 0xFFFFu - kFirstTcpPort) return {};
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return {{"", host, static_cast<std::uint16_t>(kFirstTcpPort + *number)}};
}

DisplayProbe ProbeDisplay(const std::string& display, std::chrono::milliseconds patience) {
    const auto endpoints = DisplayEndpoints(display);
    if (endpoints.empty()) return {};
    const auto deadline = Clock::now() + patience;
    std::string why;
    for (const DisplayEndpoint& endpoint : endpoints) {
        const DisplayAnswer answer = ProbeEndpoint(endpoint, deadline, why, Ask);
        if (answer != DisplayAnswer::NotListening) return {answer, ""};
    }
    return {DisplayAnswer::NotListening, why};
}

WaylandProbe ProbeWayland(const std::string& socketPath, std::chrono::milliseconds patience) {
    WaylandProbe probe;
    const auto talk = [&probe](const Socket& socket, Clock::time_point deadline) {
        return AskRegistry(socket, deadline, probe.seat);
    };
    probe.answer = ProbeEndpoint({socketPath, "", 0}, Clock::now() + patience, probe.detail, talk);
    return probe;
}

std::string WaylandSocketPath(const char* display, const char* runtimeDirectory) {
    // libwayland's own default, which SDL connects to where nothing is named.
    const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
    if (name.starts_with('/')) return name;
    if (runtimeDirectory == nullptr || *runtimeDirectory == '\0') return "";
    return std::string(runtimeDirectory) + "/" + name;
}

}  // namespace zenk
