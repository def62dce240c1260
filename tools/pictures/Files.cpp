#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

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

}  // namespace zenk::pictures
