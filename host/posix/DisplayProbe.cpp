// SPDX-License-Identifier: Zlib
#include "host/posix/DisplayProbe.h"

#include <netdb.h>
#include <netinet/in.h>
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
#include <span>
#include <string_view>

#include "host/posix/XAuthority.h"

namespace zenk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kFirstTcpPort = 6000;
constexpr char kLocalSocketFolder[] = "/tmp/.X11-unix/X";

// The X protocol as the probe speaks it. The setup request's byte order asks for every number
// in little-endian.
constexpr std::uint8_t kLittleEndian = 'l';
constexpr std::uint8_t kProtocolMajor = 11;
// The first byte of a setup's reply where the server took the client, and of a request's reply.
constexpr std::uint8_t kSetupSuccess = 1;
constexpr std::uint8_t kReply = 1;
// ListExtensions: its opcode, an unused byte, and its length of one word.
constexpr std::array<std::uint8_t, 4> kListExtensions{99, 0, 1, 0};
// A setup reply's fixed part, whose last two bytes count the words of the rest; a reply's.
constexpr std::size_t kSetupReplyHeader = 8;
constexpr std::size_t kReplyHeader = 32;
// ListExtensions's reply holds at most 255 names of at most 255 bytes each.
constexpr std::size_t kMostExtensionBytes = 255 * 256;

using Bytes = std::vector<std::uint8_t>;

// Waits for `events` on the socket until the deadline; false on timeout.
bool WaitFor(const DisplayConnection& socket, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{socket.Descriptor(), events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

enum class Connection { Made, Refused, Stuck };

// Connects without blocking past the deadline; `error` says why when refused.
Connection Connect(const DisplayConnection& socket, const sockaddr* address, socklen_t length,
                   Clock::time_point deadline, int& error) {
    if (socket.Descriptor() < 0) {
        error = errno;
        return Connection::Refused;
    }
    if (connect(socket.Descriptor(), address, length) == 0) return Connection::Made;
    // A Unix listener whose queue is full takes nobody: as good as silent.
    if (errno == EAGAIN) return Connection::Stuck;
    if (errno != EINPROGRESS) {
        error = errno;
        return Connection::Refused;
    }
    if (!WaitFor(socket, POLLOUT, deadline)) return Connection::Stuck;
    socklen_t size = sizeof error;
    if (getsockopt(socket.Descriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0 ? Connection::Made : Connection::Refused;
}

bool SendAll(const DisplayConnection& socket, std::span<const std::uint8_t> bytes,
             Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t sent = send(socket.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent == 0 || errno != EAGAIN || !WaitFor(socket, POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

// Exactly `count` bytes into `bytes`, in place of what it held; false where the peer hangs up
// or the deadline passes first.
bool Receive(const DisplayConnection& socket, std::size_t count, Clock::time_point deadline,
             Bytes& bytes) {
    bytes.assign(count, 0);
    for (std::size_t got = 0; got < count;) {
        if (!WaitFor(socket, POLLIN, deadline)) return false;
        const ssize_t read = recv(socket.Descriptor(), bytes.data() + got, count - got, 0);
        if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN)) return false;
        if (read > 0) got += static_cast<std::size_t>(read);
    }
    return true;
}

std::uint32_t LittleEndian(const Bytes& bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

void AppendPadded(Bytes& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
}

// Byte order, an unused byte, protocol 11.0, the lengths of the authorisation's name and data,
// two unused bytes; then the name and the data, each padded to whole words. Without a cookie
// both are empty.
Bytes SetupRequest(std::string_view cookie) {
    const std::string_view name = cookie.empty() ? std::string_view() : kMagicCookie;
    Bytes request{kLittleEndian, 0, kProtocolMajor, 0, 0, 0};
    for (const std::size_t length : {name.size(), cookie.size()}) {
        request.push_back(static_cast<std::uint8_t>(length));
        request.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    request.resize(12, 0);
    AppendPadded(request, name);
    AppendPadded(request, cookie);
    return request;
}

// The rest of a successful setup's reply, then ListExtensions and its reply: the names, or
// nullopt where the server says anything else or not all of it in time.
std::optional<std::vector<std::string>> ListExtensions(const DisplayConnection& socket,
                                                       Clock::time_point deadline) {
    Bytes bytes;
    if (!Receive(socket, kSetupReplyHeader - 1, deadline, bytes) ||
        !Receive(socket, 4 * LittleEndian(bytes, kSetupReplyHeader - 3, 2), deadline, bytes) ||
        !SendAll(socket, kListExtensions, deadline) ||
        !Receive(socket, kReplyHeader, deadline, bytes) || bytes[0] != kReply)
        return std::nullopt;
    const std::size_t count = bytes[1];
    const std::size_t length = 4 * std::size_t{LittleEndian(bytes, 4, 4)};
    if (length > kMostExtensionBytes || !Receive(socket, length, deadline, bytes))
        return std::nullopt;
    // Each name is its length in a byte, then its bytes.
    std::vector<std::string> names;
    for (std::size_t at = 0; names.size() < count; at += 1 + bytes[at]) {
        if (at >= bytes.size() || bytes[at] > bytes.size() - at - 1) return std::nullopt;
        names.emplace_back(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
    }
    return names;
}

// The machine the connection went to, as the authority file names it, chosen as the X library
// chooses: by the peer's address, where the loopback addresses, like a Unix socket, mean this
// machine by its host name.
XMachine PeerMachine(const DisplayConnection& socket) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    XMachine machine{XFamily::Local, ""};
    const bool named =
        getpeername(socket.Descriptor(), reinterpret_cast<sockaddr*>(&peer), &size) == 0;
    if (named && peer.ss_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        const auto* bytes = reinterpret_cast<const char*>(ip.s6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&ip))
            machine = {XFamily::Internet, std::string(bytes + 12, 4)};
        else if (!IN6_IS_ADDR_LOOPBACK(&ip))
            machine = {XFamily::Internet6, std::string(bytes, 16)};
    } else if (named && peer.ss_family == AF_INET) {
        const in_addr& ip = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
        machine = {XFamily::Internet, std::string(reinterpret_cast<const char*>(&ip), 4)};
    }
    const in_addr loopback{htonl(INADDR_LOOPBACK)};
    if (machine.address == std::string(reinterpret_cast<const char*>(&loopback), 4))
        machine = {XFamily::Local, ""};
    if (machine.family != XFamily::Local) return machine;
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) machine.address = host.data();
    return machine;
}

// After a connection: whether any reply byte comes before the deadline. Where the server takes
// the probe as its client, `extensions` gets the names of its extensions.
DisplayAnswer AskX(const DisplayConnection& socket, Clock::time_point deadline,
                   std::string_view authority, std::string_view number,
                   std::optional<std::vector<std::string>>& extensions) {
    const std::string cookie =
        FindCookie(authority, PeerMachine(socket), number).value_or(std::string());
    Bytes first;
    if (!SendAll(socket, SetupRequest(cookie), deadline) || !Receive(socket, 1, deadline, first))
        return DisplayAnswer::Silent;
    if (first[0] == kSetupSuccess) extensions = ListExtensions(socket, deadline);
    return DisplayAnswer::Answers;
}

DisplayConnection OpenSocket(int family) {
    return DisplayConnection(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// What is said once connected, until the deadline: the server's answer. It may keep the
// connection by moving it away.
using Conversation = std::function<DisplayAnswer(DisplayConnection&, Clock::time_point)>;

// One endpoint: the answer, or NotListening with `why` set.
DisplayAnswer ProbeEndpoint(const DisplayEndpoint& endpoint, Clock::time_point deadline,
                            std::string& why, const Conversation& talk) {
    int error = 0;
    const auto probe = [&](const sockaddr* address, socklen_t length, int family) {
        DisplayConnection socket = OpenSocket(family);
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
DisplayAnswer AskRegistry(const DisplayConnection& socket, Clock::time_point deadline, bool& seat) {
    if (send(socket.Descriptor(), kRegistryRoundTrip.data(), sizeof kRegistryRoundTrip,
             MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kRegistryRoundTrip))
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
        const ssize_t got = recv(socket.Descriptor(), chunk.data(), chunk.size(), 0);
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

DisplayProbe ProbeDisplay(const std::string& display, std::chrono::milliseconds patience,
                          std::string_view authority) {
    DisplayProbe probe;
    const auto endpoints = DisplayEndpoints(display);
    if (endpoints.empty()) return probe;
    // The number as the X library prints it for the authority file. A socket's path names
    // none: any record's then fits.
    const auto parsed = display.starts_with('/')
                            ? std::nullopt
                            : DisplayNumber(display.substr(display.rfind(':') + 1));
    const std::string number = parsed ? std::to_string(*parsed) : "";
    const auto talk = [&](DisplayConnection& socket, Clock::time_point deadline) {
        const DisplayAnswer answer = AskX(socket, deadline, authority, number, probe.extensions);
        if (probe.extensions) probe.connection = std::move(socket);
        return answer;
    };
    const auto deadline = Clock::now() + patience;
    for (const DisplayEndpoint& endpoint : endpoints) {
        probe.answer = ProbeEndpoint(endpoint, deadline, probe.detail, talk);
        if (probe.answer != DisplayAnswer::NotListening) {
            probe.detail.clear();
            return probe;
        }
    }
    return probe;
}

WaylandProbe ProbeWayland(const std::string& socketPath, std::chrono::milliseconds patience) {
    WaylandProbe probe;
    const auto talk = [&probe](DisplayConnection& socket, Clock::time_point deadline) {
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
