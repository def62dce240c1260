// SPDX-License-Identifier: Zlib
#pragma once
// Opening, reading and writing data files. Only regular files are data: a pipe, a device, a
// socket or a folder is refused before anything is read, and opening never waits (a FIFO without
// a writer would otherwise block the open itself). A file is written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/os/Files.h"

namespace zenk {

// A regular file opened for reading. Throws EFOpenError("Cannot open file <path>") when the
// path cannot be opened or names anything but a regular file, the system's reason its cause.
[[nodiscard]] RegularFile OpenRegularFile(const std::string& path);

// The first `limit` bytes of a regular file (all of it when shorter). A file that the kernel
// says is empty (its own, under /proc) is read to its end. Throws EFOpenError as
// OpenRegularFile does, and when reading fails.
[[nodiscard]] std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t limit);

// Writes the bytes to the file: to a hidden name beside it first, renamed over it once whole, so
// that a full disk leaves no partial file. Throws std::runtime_error("cannot write <path>:
// <reason>") when it cannot.
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace zenk
