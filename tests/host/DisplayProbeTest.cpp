// The display probe: display names to the sockets the X library would try, and a listener that
// answers, one that stays silent, one that hangs up and none at all, each told apart.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "host/posix/DisplayProbe.h"

namespace zenk::testing {
namespace {

using namespace std::chrono_literals;

TEST(DisplayEndpointsTest, NamesToSockets) {
    const DisplayEndpoint local5{"@/tmp/.X11-unix/X5", "", 0};
    const DisplayEndpoint file5{"/tmp/.X11-unix/X5", "", 0};
    struct Case {
        std::string display;
        std::vector<DisplayEndpoint> endpoints;
    };
    for (const Case& c : {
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

// A Unix socket listening at a path of its own; `serve`, when given, runs on a thread for the
// first connection.
class Listener {
public:
    explicit Listener(std::function<void(int)> serve = {}) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("zenk-display-" + std::to_string(getpid()) + "-" + std::to_string(++count_)))
                    .string();
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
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
        unlink(path_.c_str());
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    static inline int count_ = 0;
    std::string path_;
    int fd_ = -1;
    std::thread server_;
};

TEST(ProbeDisplayTest, AServerThatRepliesAnswers) {
    std::array<std::uint8_t, 12> request{};
    Listener server([&request](int client) {
        EXPECT_EQ(recv(client, request.data(), request.size(), MSG_WAITALL), 12);
        const std::uint8_t failed = 0;  // "Failed" proves a live server as well as success
        send(client, &failed, 1, MSG_NOSIGNAL);
    });
    EXPECT_EQ(ProbeDisplay(server.Path(), 60s).answer, DisplayAnswer::Answers);
    // Little-endian, protocol 11.0, no authorisation.
    EXPECT_EQ(request, (std::array<std::uint8_t, 12>{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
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
    EXPECT_EQ(ProbeDisplay("host::0", 60s).answer, DisplayAnswer::Unknown);
}

}  // namespace
}  // namespace zenk::testing
