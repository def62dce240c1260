// SPDX-License-Identifier: Zlib
#pragma once
// Records of an X authority file, as the X library writes them, for the tests of the file's
// reader and of the display probe that sends its cookie.

#include <string>
#include <string_view>

#include "host/posix/XAuthority.h"

namespace zenk::testing {

// One record: the family, then each field as a big-endian 16-bit length and its bytes.
inline std::string XRecord(XFamily family, std::string_view address, std::string_view number,
                           std::string_view name, std::string_view data) {
    const auto word = [](std::size_t value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    };
    std::string record = word(static_cast<std::size_t>(family));
    for (const std::string_view field : {address, number, name, data})
        record += word(field.size()) + std::string(field);
    return record;
}

}  // namespace zenk::testing
