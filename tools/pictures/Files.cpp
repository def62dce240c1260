#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tools/pictures/Pictures.h"

namespace zenk::pictures {

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               &std::fclose);
    if (!file || (!bytes.empty() &&
                  std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace zenk::pictures
