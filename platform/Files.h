#pragma once
// Reading a data file whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zenk {

// The first `limit` bytes of the file (all of it when shorter). Throws EFOpenError when the
// file cannot be opened or read.
[[nodiscard]] std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit);

}  // namespace zenk
