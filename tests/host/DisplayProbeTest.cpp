// SPDX-License-Identifier: Zlib
// The display probe: display names to the sockets the X library would try, and a listener that
// answers, one that stays silent, one that hangs up and none at all, each told apart; a server
// that takes the probe's cookie lists its extensions and is held, one that does not is let go;
// on Wayland, fake compositors with a seat and without.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/DisplayProbe.h"
#include "tests/common/XRecords.h"

namespace zenk::testing {
namespace {

using namespace std::chrono_literals;

// Runs the probes against real Unix sockets in the temporary directory and checks which answer
// each kind of server brings. A Listener binds its socket in the constructor and may serve one
// connection on a thread, so the probe can run on the test's own thread. For Wayland,
// WaylandEvents builds the event words and Compositor turns them into such a serving function.
// Tests that expect a prompt outcome allow 60s, so that a slow machine does not fail them, while
// those that wait out a silent server allow 200ms.
TEST(DisplayEndpointsTest, NamesToSockets) {
    const DisplayEndpoint local5{"@/tmp/.X11-unix/X5", "", 0};
    const DisplayEndpoint file5{"/tmp/.X11-unix/X5", "", 0};
    struct Case {
        std::string display;
        std::vector<DisplayEndpoint> endpoints;
    };
    for (const Case& c : {
             // A TCP display's port is 6000 plus its number, so localhost:10.0 gives 6010; the
             // screen after the dot changes nothing. Lists are compared whole, so their order
             // counts too, the '@' name before the file.
             Case{":5", {local5, file5}}, Case{":5.1", {local5, file5}},
             Case{"unix:5", {local5, file5}}, Case{"unix/:5", {local5, file5}},
             Case{"localhost:10.0", {{"", "localhost", 6010}}},
             Case{"tcp/example.org:0", {{"", "example.org", 6000}}},
             Case{"[::1]:2", {{"", "::1", 6002}}},
             Case{"/run/user/1000/x.sock", {{"/run/user/1000/x.sock", "", 0}}},
             Case{"host::0", {}},  // DECnet
             Case{"", {}}, Case{":", {}}, Case{":x", {}}, Case{":5x", {}},
             Case{"host:65536", {}},  // past the last port
             Case{"spx/host:0", {}},  // a transport no one has
         }) {
        EXPECT_EQ(DisplayEndpoints(c.display), c.endpoints) << c.display;
    }
}

// A socket listening where a display can be named: a Unix socket at a path of its own, or a TCP
// port of the loopback address (a display's port is 6000 above its number); `serve`, when
// given, runs on a thread for the first connection.
class Listener {
public:
    enum class Transport { Unix, Loopback };

    explicit Listener(std::function<void(int)> serve = {}, Transport transport = Transport::Unix) {
        if (transport == Transport::Unix) {
            path_ = (std::filesystem::temp_directory_path() /
                     ("zenk-display-" + std::to_string(getpid()) + "-" + std::to_string(++count_)))
                        .string();
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
            EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            name_ = path_;
        } else {
            fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), size), 0);
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
            // Ports the system hands out lie far above 6000.
            name_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - 6000);
        }
        EXPECT_EQ(listen(fd_, 4), 0);
        if (serve) {
            server_ = std::thread([this, serve] {
                const int client = accept(fd_, nullptr, nullptr);
                serve(client);
                close(client);
            });
        }
    }
    ~Listener() {
        if (server_.joinable()) server_.join();
        close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // The display's name for the probe.
    [[nodiscard]] const std::string& Path() const { return name_; }

private:
    static inline int count_ = 0;
    std::string path_;  // of a Unix socket
    std::string name_;
    int fd_ = -1;
    std::thread server_;
};

TEST(ProbeDisplayTest, AServerThatRepliesAnswers) {
    // Declared before the listener, so it outlives the thread that writes to it.
    std::array<std::uint8_t, 12> request{};
    Listener server([&request](int client) {
        EXPECT_EQ(recv(client, request.data(), request.size(), MSG_WAITALL), 12);
        const std::uint8_t failed = 0;  // "Failed" proves a live server as well as success
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE, which would
        // end the test program.
        send(client, &failed, 1, MSG_NOSIGNAL);
    });
    EXPECT_EQ(ProbeDisplay(server.Path(), 60s).answer, DisplayAnswer::Answers);
    // Little-endian, protocol 11.0, no authorisation.
    EXPECT_EQ(request, (std::array<std::uint8_t, 12>{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// What an X server heard from the probe: its requests' bytes, and whether it hung up before it
// was `released`.
struct Heard {
    std::string bytes;
    std::atomic<bool> released{false};
    std::atomic<bool> hungUpEarly{false};
};

// An X server's side of the probe: reads the setup request, sends `replies[0]`, and where there
// are more, reads a request before each of them; every reply goes `piece` bytes at a time. Then
// it hangs up, or where it `holds` the probe, waits for the probe to hang up.
std::function<void(int)> XServer(std::vector<std::string> replies, Heard& heard, bool holds,
                                 std::size_t piece = 1 << 16) {
    return [=, &heard](int client) {
        const auto read = [&](std::size_t count) {
            std::string bytes(count, '\0');
            if (count > 0 && recv(client, bytes.data(), count, MSG_WAITALL) != ssize_t(count))
                bytes.clear();
            heard.bytes += bytes;
            return bytes;
        };
        const std::string setup = read(12);
        if (setup.size() != 12) return;
        const auto padded = [&](int at) {
            const std::size_t length = std::uint8_t(setup[at]) | std::uint8_t(setup[at + 1]) << 8;
            return (length + 3) / 4 * 4;
        };
        read(padded(6) + padded(8));
        for (std::size_t reply = 0; reply < replies.size(); ++reply) {
            if (reply > 0) read(4);
            for (std::size_t at = 0; at < replies[reply].size(); at += piece)
                send(client, replies[reply].data() + at,
                     std::min(piece, replies[reply].size() - at), MSG_NOSIGNAL);
        }
        if (!holds) return;
        char rest = 0;
        while (recv(client, &rest, 1, 0) > 0) {
        }
        heard.hungUpEarly = !heard.released;
    };
}

std::string LittleEndianWord(std::uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// A setup reply that takes the client: protocol 11.0 and two words of the server's details.
const std::string kSetupTaken = std::string("\1\0\13\0\0\0\2\0", 8) + "detailed";

// ListExtensions's reply naming `names`: each a length byte and its bytes, padded to words.
std::string ExtensionsReply(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += char(name.size()) + name;
    list.resize((list.size() + 3) / 4 * 4, '\0');
    return std::string{1, char(names.size()), 1, 0} + LittleEndianWord(list.size() / 4) +
           std::string(24, '\0') + list;
}

std::string WithByte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

std::string HostName() {
    std::array<char, 256> host{};
    gethostname(host.data(), host.size() - 1);
    return host.data();
}

// The setup request with `cookie`: the lengths of the name and the data, then each padded to
// whole words.
std::string SetupRequest(const std::string& cookie) {
    std::string padded = cookie;
    padded.resize((cookie.size() + 3) / 4 * 4, '\0');
    return std::string("l\0\13\0\0\0\22\0", 8) + char(cookie.size()) + std::string(3, '\0') +
           std::string("MIT-MAGIC-COOKIE-1\0\0", 20) + padded;
}

TEST(ProbeDisplayTest, AServerThatTakesTheProbeListsItsExtensionsAndIsHeld) {
    const std::vector<std::string> names{"BIG-REQUESTS", "DRI3", "MIT-SHM"};
    const std::string cookie = "0123456789abcdef";
    const std::string authority =
        XRecord(XFamily::Local, "elsewhere", "", std::string(kMagicCookie), "wrong") +
        XRecord(XFamily::Local, HostName(), "", std::string(kMagicCookie), cookie);
    // Whole, and a byte at a time.
    for (const std::size_t piece : {std::size_t{1} << 16, std::size_t{1}}) {
        Heard heard;
        {
            Listener server(XServer({kSetupTaken, ExtensionsReply(names)}, heard, true, piece));
            DisplayProbe probe = ProbeDisplay(server.Path(), 60s, authority);
            EXPECT_EQ(probe.answer, DisplayAnswer::Answers);
            EXPECT_EQ(probe.extensions, names);
            EXPECT_GE(probe.connection.Descriptor(), 0);
            heard.released = true;
            probe.connection.Close();
        }
        EXPECT_FALSE(heard.hungUpEarly) << "the probe let go of the server before it was told to";
        // The setup with this machine's cookie, then ListExtensions.
        EXPECT_EQ(heard.bytes, SetupRequest(cookie) + std::string("\143\0\1\0", 4)) << piece;
    }
}

TEST(ProbeDisplayTest, OverLoopbackTheCookieIsThisMachinesForItsDisplay) {
    Heard heard;
    const std::string setup = SetupRequest("loopback");
    Listener server(XServer({kSetupTaken, ExtensionsReply({})}, heard, true),
                    Listener::Transport::Loopback);
    const std::string number = server.Path().substr(server.Path().find(':') + 1);
    const std::string authority =
        XRecord(XFamily::Local, HostName(), "0", std::string(kMagicCookie), "elsewhere") +
        XRecord(XFamily::Internet, std::string("\x7f\0\0\x01", 4), number,
                std::string(kMagicCookie), "by address") +
        XRecord(XFamily::Local, HostName(), number, std::string(kMagicCookie), "loopback");
    DisplayProbe probe = ProbeDisplay(server.Path(), 60s, authority);
    EXPECT_EQ(probe.extensions, std::vector<std::string>{});
    heard.released = true;
    probe.connection.Close();
    EXPECT_EQ(heard.bytes.substr(0, setup.size()), setup);
}

TEST(ProbeDisplayTest, AServerThatSaysNoListAnswersAndIsLetGo) {
    const std::string refused = std::string("\0\6\13\0\0\0\2\0", 8) + "refused\0";
    struct Case {
        const char* what;
        std::vector<std::string> replies;
    };
    for (const Case& c : {
             Case{"a failed setup", {refused}},
             Case{"a demand to authenticate", {std::string("\2\0\0\0\0\0\1\0more", 12)}},
             Case{"a hang-up after the setup", {kSetupTaken}},
             Case{"an error in place of the list", {kSetupTaken, std::string(32, '\0')}},
             Case{"a name longer than the list",
                  {kSetupTaken, WithByte(ExtensionsReply({"DRI3"}), 32, 8)}},
             Case{"more names than it holds",
                  {kSetupTaken, WithByte(ExtensionsReply({"DRI3"}), 1, 10)}},
         }) {
        Heard heard;
        Listener server(XServer(c.replies, heard, false));
        const DisplayProbe probe = ProbeDisplay(server.Path(), 60s);
        EXPECT_EQ(probe.answer, DisplayAnswer::Answers) << c.what;
        EXPECT_EQ(probe.extensions, std::nullopt) << c.what;
        EXPECT_EQ(probe.connection.Descriptor(), -1) << c.what;
    }
}

TEST(ProbeDisplayTest, SilentOrHangingUpIsNoAnswer) {
    {
        const Listener silent;  // takes the connection into its queue, never replies
        EXPECT_EQ(ProbeDisplay(silent.Path(), 200ms).answer, DisplayAnswer::Silent);
    }
    const Listener hangsUp([](int) {});
    EXPECT_EQ(ProbeDisplay(hangsUp.Path(), 60s).answer, DisplayAnswer::Silent);
}

TEST(ProbeDisplayTest, NothingListeningSaysWhy) {
    const DisplayProbe probe =
        ProbeDisplay((std::filesystem::temp_directory_path() / "zenk-no-display").string(), 60s);
    EXPECT_EQ(probe.answer, DisplayAnswer::NotListening);
    EXPECT_EQ(probe.detail, std::strerror(ENOENT));
}

TEST(ProbeDisplayTest, ANameThatIsNoDisplayIsLeftToTheLibrary) {
    // The endpoint table gives no sockets for this name, so there is nothing to try, and the
    // answer differs from NotListening.
    EXPECT_EQ(ProbeDisplay("host::0", 60s).answer, DisplayAnswer::Unknown);
}

// A compositor's events as Wayland's wire carries them: words in the machine's order.
class WaylandEvents {
public:
    // wl_registry.global(name, interface, version) on the registry the probe made (id 2).
    WaylandEvents& Global(std::uint32_t name, const std::string& interface) {
        // A string argument is its length with the closing zero, then the text: wl_seat has 7
        // letters, so the length word is 8.
        std::vector<std::uint32_t> arguments{name,
                                             static_cast<std::uint32_t>(interface.size() + 1)};
        // The text with its closing zero, padded to whole words.
        std::string padded = interface;
        // Dividing before adding one leaves room for at least one zero: 7 letters pad to 8 bytes,
        // 8 letters to 12.
        padded.resize((interface.size() / 4 + 1) * 4, '\0');
        for (std::size_t at = 0; at < padded.size(); at += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, padded.data() + at, sizeof word);
            arguments.push_back(word);
        }
        arguments.push_back(1);
        return Event(2, arguments);
    }
    // wl_callback.done(serial) on the sync's callback (id 3).
    WaylandEvents& Done() { return Event(3, {7}); }
    // wl_display.error(object, code, message).
    WaylandEvents& Error() { return Event(1, {1, 0, 1, 0}); }
    [[nodiscard]] const std::vector<std::uint32_t>& Words() const { return words_; }

private:
    WaylandEvents& Event(std::uint32_t object, const std::vector<std::uint32_t>& arguments) {
        words_.push_back(object);
        // The high half is the message size in bytes, its two header words included: Done has one
        // argument, so 8 + 4 = 12.
        words_.push_back(static_cast<std::uint32_t>(8 + 4 * arguments.size()) << 16);  // opcode 0
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        return *this;
    }
    std::vector<std::uint32_t> words_;
};

// A compositor that takes the probe's requests and sends `events`, `piece` bytes at a time.
std::function<void(int)> Compositor(WaylandEvents events, std::size_t piece = 1 << 16) {
    return [events = std::move(events), piece](int client) {
        std::array<std::uint32_t, 6> requests{};
        // Both requests, three words each, must be in before any event goes out.
        EXPECT_EQ(recv(client, requests.data(), sizeof requests, MSG_WAITALL),
                  static_cast<ssize_t>(sizeof requests));
        // wl_display.get_registry(2), then wl_display.sync(3).
        EXPECT_EQ(requests, (std::array<std::uint32_t, 6>{1, 12u << 16 | 1, 2, 1, 12u << 16, 3}));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(events.Words().data());
        const std::size_t size = events.Words().size() * 4;
        // With `piece` 1, headers and words are split, and the pause makes it likely that the
        // probe reads the parts separately and has to join them.
        for (std::size_t sent = 0; sent < size; sent += piece) {
            send(client, bytes + sent, std::min(piece, size - sent), MSG_NOSIGNAL);
            std::this_thread::sleep_for(1ms);
        }
    };
}

TEST(ProbeWaylandTest, TheRegistrySaysWhetherThereIsASeat) {
    struct Case {
        const char* what;
        WaylandEvents events;
        std::size_t piece;
        DisplayAnswer answer;
        bool seat;
    };
    // A copy, not a reference: Done returns a reference to the temporary, which is gone after this
    // statement.
    const auto withSeat = WaylandEvents().Global(1, "wl_compositor").Global(2, "wl_seat").Done();
    for (const Case& c : {
             // The sync's done event ends the listing, so a seat announced after it does not
             // count. In the last case no done comes: the connection closes after the events,
             // giving Silent while the seat already seen stays true.
             Case{"a seat", withSeat, 1 << 16, DisplayAnswer::Answers, true},
             Case{"a seat, a byte at a time", withSeat, 1, DisplayAnswer::Answers, true},
             Case{"no seat", WaylandEvents().Global(1, "wl_compositor").Global(2, "wl_shm").Done(),
                  1 << 16, DisplayAnswer::Answers, false},
             Case{"a seat after the sync", WaylandEvents().Done().Global(2, "wl_seat"), 1 << 16,
                  DisplayAnswer::Answers, false},
             Case{"a name that only starts like it", WaylandEvents().Global(1, "wl_seatx").Done(),
                  1 << 16, DisplayAnswer::Answers, false},
             Case{"a protocol error", WaylandEvents().Error(), 1 << 16, DisplayAnswer::Unknown,
                  false},
             Case{"hung up unanswered", WaylandEvents().Global(2, "wl_seat"), 1 << 16,
                  DisplayAnswer::Silent, true},
         }) {
        Listener compositor(Compositor(c.events, c.piece));
        const WaylandProbe probe = ProbeWayland(compositor.Path(), 60s);
        EXPECT_EQ(probe.answer, c.answer) << c.what;
        EXPECT_EQ(probe.seat, c.seat) << c.what;
    }
}

TEST(ProbeWaylandTest, SilentOrAbsentCompositors) {
    const Listener silent;
    EXPECT_EQ(ProbeWayland(silent.Path(), 200ms).answer, DisplayAnswer::Silent);
    const WaylandProbe absent =
        ProbeWayland((std::filesystem::temp_directory_path() / "zenk-no-wayland").string(), 60s);
    EXPECT_EQ(absent.answer, DisplayAnswer::NotListening);
    EXPECT_EQ(absent.detail, std::strerror(ENOENT));
}

TEST(WaylandSocketPathTest, NamesToSockets) {
    // A null and an empty name both mean wayland-0. An absolute name needs no runtime directory; a
    // relative one without it gives an empty path.
    EXPECT_EQ(WaylandSocketPath("wl-1", "/run/user/5"), "/run/user/5/wl-1");
    EXPECT_EQ(WaylandSocketPath(nullptr, "/run/user/5"), "/run/user/5/wayland-0");
    EXPECT_EQ(WaylandSocketPath("", "/run/user/5"), "/run/user/5/wayland-0");
    EXPECT_EQ(WaylandSocketPath("/tmp/wl.sock", nullptr), "/tmp/wl.sock");
    EXPECT_EQ(WaylandSocketPath("wl-1", nullptr), "");
}

}  // namespace
}  // namespace zenk::testing
