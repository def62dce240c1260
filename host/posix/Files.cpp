// SPDX-License-Identifier: Zlib
#include "host/os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace zenk {

namespace {

// Beside the file, so that the rename stays on one file system; hidden, and named by the
// process, so that no reader or other writer takes it for the file.
std::string TemporaryName(const std::string& path) {
    std::filesystem::path temporary(path);
    std::string name(".");
    name.append(temporary.filename().string()).append(".").append(std::to_string(getpid()));
    temporary.replace_filename(name.append(".part"));
    return temporary.string();
}

// 0, or the errno of the first write or of the close that failed. Closes the file either way.
int WriteAndClose(int fd, std::span<const std::uint8_t> bytes) {
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote == 0 || errno != EINTR) {
            error = wrote == 0 ? EIO : errno;
        }
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// "" for a regular file, else why it is not one.
std::string NotRegular(int statResult, const struct stat& status) {
    if (statResult != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    return S_ISREG(status.st_mode) ? "" : "Not a regular file";
}

// Returns a file that is not open, saying why when asked.
RegularFile Refused(std::string reason, std::string* whyNot) {
    if (whyNot != nullptr) *whyNot = std::move(reason);
    return {};
}

}  // namespace

RegularFile RegularFile::Open(const std::string& path, std::string* whyNot) {
    // What the path names is looked at first. It may change before the open, so the open file
    // is looked at again; O_NONBLOCK keeps a FIFO put there meanwhile from blocking the open,
    // and on a regular file reads still wait for the disk, as they should.
    struct stat status {};
    std::string reason = NotRegular(stat(path.c_str(), &status), status);
    if (!reason.empty()) return Refused(std::move(reason), whyNot);
    RegularFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen()) return Refused(std::strerror(errno), whyNot);
    reason = NotRegular(fstat(static_cast<int>(file.handle_), &status), status);
    if (!reason.empty()) return Refused(std::move(reason), whyNot);
    return file;
}

RegularFile::~RegularFile() {
    if (IsOpen()) close(static_cast<int>(handle_));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

std::optional<std::uint64_t> RegularFile::Size() const {
    struct stat status {};
    if (fstat(static_cast<int>(handle_), &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::size_t> RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into,
                                               std::string* whyNot) const {
    for (;;) {
        const ssize_t got =
            pread(static_cast<int>(handle_), into.data(), into.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        if (whyNot != nullptr) *whyNot = std::strerror(errno);
        return std::nullopt;
    }
}

std::string ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = TemporaryName(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : WriteAndClose(fd, bytes);
    // rename replaces the file in one step on POSIX.
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return {};
    unlink(temporary.c_str());
    return std::strerror(error);
}

}  // namespace zenk
