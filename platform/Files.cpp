#include "platform/Files.h"

#include <cstdio>
#include <memory>

#include "platform/SysUtils.h"

namespace zenk {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) throw EFOpenError(path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const std::size_t got = std::fread(chunk, 1, want, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < want) break;
    }
    // A folder opens but does not read.
    if (std::ferror(file.get())) throw EFOpenError(path);
    return bytes;
}

}  // namespace zenk
