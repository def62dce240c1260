#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/SysUtils.h"

namespace zenk {

namespace {

constexpr std::size_t kFirstChunk = std::size_t{64} << 10;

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
int WriteAndClose(int fd, const std::vector<std::uint8_t>& bytes) {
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

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor OpenRegularFile(const std::string& path) {
    // Opening a device can already act (a tape rewinds, a watchdog arms), so what the path
    // names is looked at first. It may change before the open, so the open file is looked at
    // again; O_NONBLOCK keeps a FIFO put there meanwhile from blocking the open, and on a
    // regular file reads still wait for the disk, as they should.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) throw EFOpenError(path);
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat opened {};
    if (!file.IsOpen() || fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        throw EFOpenError(path);
    return file;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
    const FileDescriptor file = OpenRegularFile(path);
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) throw EFOpenError(path);
    // A file is read in one allocation of its size: a growing buffer would briefly hold twice
    // as much. One that says it is empty may not be (/proc): read it as a stream.
    const bool sized = status.st_size > 0;
    std::vector<std::uint8_t> bytes(
        std::min(sized ? static_cast<std::size_t>(status.st_size) : kFirstChunk, limit));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (sized || bytes.size() == limit) break;
            bytes.resize(std::min(bytes.size() * 2, limit));
        }
        const ssize_t got = read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EFOpenError(path);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = TemporaryName(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : WriteAndClose(fd, bytes);
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
    }
}

}  // namespace zenk
