#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/SysUtils.h"

namespace zenk {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

constexpr std::size_t kFirstChunk = std::size_t{64} << 10;

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // A folder opens but does not read.
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode))
        throw EFOpenError(path);
    // A regular file is read in one allocation of its size: a growing buffer would briefly
    // hold twice as much. Others (pipes, say) grow as they are read.
    // A regular file that says it is empty may not be (/proc): read it as a stream.
    const bool sized = S_ISREG(status.st_mode) && status.st_size > 0;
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

}  // namespace zenk
