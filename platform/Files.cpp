// SPDX-License-Identifier: Zlib
#include "platform/Files.h"

#include <algorithm>
#include <stdexcept>

#include "platform/SysUtils.h"

namespace zenk {

namespace {

constexpr std::size_t kFirstChunk = std::size_t{64} << 10;

}  // namespace

RegularFile OpenRegularFile(const std::string& path) {
    std::string whyNot;
    RegularFile file = RegularFile::Open(path, &whyNot);
    if (!file.IsOpen()) throw EFOpenError(path, whyNot);
    return file;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit) {
    const RegularFile file = OpenRegularFile(path);
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) throw EFOpenError(path);
    // A file is read in one allocation of its size: a growing buffer would briefly hold twice
    // as much. One that says it is empty may not be (/proc): read it as a stream.
    const bool sized = *size > 0;
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(sized ? *size : kFirstChunk, limit)));
    std::size_t filled = 0;
    std::string whyNot;
    for (;;) {
        if (filled == bytes.size()) {
            if (sized || bytes.size() == limit) break;
            bytes.resize(std::min(bytes.size() * 2, limit));
        }
        const std::optional<std::size_t> got =
            file.ReadAt(filled, std::span(bytes).subspan(filled), &whyNot);
        if (!got) throw EFOpenError(path, whyNot);
        if (*got == 0) break;
        filled += *got;
    }
    bytes.resize(filled);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string reason = ReplaceFileWith(path, bytes);
    if (!reason.empty()) throw std::runtime_error("cannot write " + path + ": " + reason);
}

}  // namespace zenk
