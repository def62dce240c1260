#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/SysUtils.h"

namespace zenk {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) throw EFOpenError(path);
    // One allocation of the size the file has now (or the limit): a growing vector would
    // briefly hold twice as much.
    std::error_code unknown;
    const auto size = std::filesystem::file_size(path, unknown);
    std::vector<std::uint8_t> bytes(unknown ? 0 : std::min<std::uintmax_t>(size, limit));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    // A file that grew since, or whose size the system does not know, is read in chunks.
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < limit && !std::feof(file.get()) && !std::ferror(file.get())) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const std::size_t got = std::fread(chunk, 1, want, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A folder opens but does not read.
    if (std::ferror(file.get())) throw EFOpenError(path);
    return bytes;
}

}  // namespace zenk
