// SPDX-License-Identifier: Zlib
#pragma once
// The display server as the operating system reaches it: whether the one that the environment
// names answers, asked before the windowing library connects (which may wait for ever on a
// dead one), what the server offers, and a wait on the connection's socket that does not read
// from it.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace zenk {

// A connection of the host's own to the display server, closed with its owner or by Close.
// Movable, not copyable.
class DisplayConnection {
public:
    DisplayConnection() = default;
    explicit DisplayConnection(int descriptor) : descriptor_(descriptor) {}
    ~DisplayConnection() { Close(); }
    DisplayConnection(DisplayConnection&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    DisplayConnection& operator=(DisplayConnection&& other) noexcept {
        if (this != &other) {
            Close();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void Close();
    [[nodiscard]] int Descriptor() const { return descriptor_; }  // -1 where none is open

private:
    int descriptor_ = -1;  // the system's socket
};

// What the host found of the display that the environment names, before the windowing library
// connects to it.
struct ReachedDisplay {
    // Why it cannot be reached, or cannot be played on (a Wayland compositor without an input
    // seat); empty where it answers, where the driver needs no such display, or where the answer
    // is left to the library.
    std::string unreachable;
    // Whether the server lets its clients render on the graphics card themselves (X's DRI3, DRI2
    // or NVIDIA's GLX), without which no renderer of theirs is a hardware one unless OpenGL is
    // sent elsewhere; nullopt where the server did not say.
    std::optional<bool> directRendering;
    // The probe's own connection, where the server took it as a client: to be closed once the
    // library has connected. An X server with no other client (Xvfb) starts afresh as its last
    // one leaves, and a connection made meanwhile waits for that, some 20 ms.
    DisplayConnection probe;
};

// The display that the environment names for `videoDriver` (SDL_VIDEODRIVER's value, empty
// where the library may choose), asked within a few seconds.
[[nodiscard]] ReachedDisplay ReachDisplay(const std::string& videoDriver);

// Keeps the Wayland client library from printing its failures on stderr (no XDG_RUNTIME_DIR,
// no compositor) when the windowing library tries it on the way to another display; called
// before that library starts. Only messages are dropped.
void QuietDisplayLibrary();

// Waits up to `timeout` for the server's connection `socket` to have something to read; zero
// only asks. Only X has such a socket; where there is none (Windows) nothing has one to ask of.
// False where the wait stayed quiet; true where something came, or where the wait itself failed, so
// that the caller looks either way.
[[nodiscard]] bool SocketSpeaks(int socket, std::chrono::nanoseconds timeout);

}  // namespace zenk
