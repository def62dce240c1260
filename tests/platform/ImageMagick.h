// SPDX-License-Identifier: Zlib
#pragma once
// ImageMagick's convert as a second opinion on what our loaders make of a file. Tests that use
// it skip where it is not installed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zenk::testing {

inline bool HaveImageMagick() {
    std::FILE* pipe = popen("convert -version 2>/dev/null", "r");
    if (pipe == nullptr) return false;
    char line[256] = {};
    const bool found = std::fgets(line, sizeof line, pipe) != nullptr &&
                       std::string(line).find("ImageMagick") != std::string::npos;
    pclose(pipe);
    return found;
}

// What `convert <path> <options> <format>:-` writes on its standard output, empty when it fails.
inline std::vector<std::uint8_t> ConvertedBytes(const std::string& path, const std::string& options,
                                                const std::string& format) {
    const std::string command =
        "convert '" + path + "' " + options + " " + format + ":- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return pclose(pipe) == 0 ? bytes : std::vector<std::uint8_t>{};
}

}  // namespace zenk::testing
