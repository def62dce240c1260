// SPDX-License-Identifier: Zlib
#include "host/posix/ExecutableFile.h"

#include <sys/auxv.h>
#include <unistd.h>

// program_invocation_short_name, a GNU extension
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zenk {

namespace {

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::optional<std::string> WorkingDirectory(int& error) {
    // glibc's getcwd allocates as much as the path needs, beyond PATH_MAX too.
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (cwd == nullptr) {
        error = errno;
        return std::nullopt;
    }
    return std::string(cwd.get());
}

}  // namespace

std::optional<std::string> ReadLink(const std::string& link, int& error) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return std::nullopt;
        }
        // A target that fills the buffer may have been cut: try again with room to spare.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::optional<std::string> ResolveStartedPath(const std::string& started,
                                              const std::string& workingDirectory, int& error) {
    if (started.empty()) {
        error = ENOENT;
        return std::nullopt;
    }
    const std::string full = started.front() == '/' ? started : workingDirectory + "/" + started;
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(full.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) {
        error = errno;
        return std::nullopt;
    }
    return std::string(resolved.get());
}

std::optional<std::string> FindExecutablePath(std::string& why) {
    constexpr char kLink[] = "/proc/self/exe";
    int error = 0;
    if (auto path = ReadLink(kLink, error)) return path;
    why = Reason(kLink, error);
    const char* const started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started == nullptr) {
        why += "; the kernel kept no record of the path it was started by";
        return std::nullopt;
    }
    // An absolute path needs no working directory, which may be gone.
    const auto cwd = started[0] == '/' ? std::string() : WorkingDirectory(error);
    if (auto path = cwd ? ResolveStartedPath(started, *cwd, error) : std::nullopt) return path;
    why += "; " + Reason(started, error);
    return std::nullopt;
}

// The name it was started by, which needs no /proc.
const char* ProgramName() { return program_invocation_short_name; }

const char* ProgramCommand() { return program_invocation_name; }

}  // namespace zenk
