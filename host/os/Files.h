// SPDX-License-Identifier: Zlib
#pragma once
// Files as the operating system holds them: a regular file opened for reading and read at an
// offset, and a file replaced by new contents in one step. Paths are UTF-8; the system's own
// words say why something failed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zenk {

// A regular file open for reading, closed with its owner. Movable, not copyable.
class RegularFile {
public:
    // The file the path names, or one that is not open when the path cannot be opened or names
    // anything but a regular file. Nothing else is opened, since opening a device can already
    // act, and opening never waits (as it would on a FIFO without a writer). When not open,
    // *whyNot (if given) gets the system's reason, or "Not a regular file".
    [[nodiscard]] static RegularFile Open(const std::string& path, std::string* whyNot = nullptr);

    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    [[nodiscard]] bool IsOpen() const { return handle_ != kNone; }
    // Its length in bytes as the system reports it, nullopt when it cannot say. A file of the
    // kernel's own (under /proc) says 0 and may still hold bytes.
    [[nodiscard]] std::optional<std::uint64_t> Size() const;
    // Reads up to into.size() bytes from `offset`: how many came, 0 past the end, nullopt when
    // reading failed, with the system's reason in *whyNot if given. The file's position is not
    // used, so reads may come in any order.
    [[nodiscard]] std::optional<std::size_t> ReadAt(std::uint64_t offset,
                                                    std::span<std::uint8_t> into,
                                                    std::string* whyNot = nullptr) const;

private:
    static constexpr std::intptr_t kNone = -1;
    explicit RegularFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = kNone;  // the system's descriptor or handle
};

// Puts `bytes` in place of the file at `path`, replacing any file there: they are written to a
// hidden name beside it first and moved over it once whole, so that a reader sees the old file
// or the new one and a full disk leaves no partial file. Returns "" once done, else why not,
// having removed what it wrote.
[[nodiscard]] std::string ReplaceFileWith(const std::string& path,
                                          std::span<const std::uint8_t> bytes);

}  // namespace zenk
