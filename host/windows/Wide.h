// SPDX-License-Identifier: Zlib
#pragma once
// The two spellings of text at the system's edge: UTF-8, as the engine holds paths and messages,
// and the UTF-16 that Windows' wide calls take; and the system's words for its error codes.

#include <string>
#include <string_view>

namespace zenk {

// Text that is not valid UTF-8 (or UTF-16) has its bad sequences replaced by U+FFFD, as the
// system's own conversion does.
[[nodiscard]] std::wstring Widened(std::string_view utf8);
[[nodiscard]] std::string Narrowed(std::wstring_view utf16);

// What the system says of an error code (GetLastError's), in English where Windows has that
// language, else in the user's; without the closing full stop and line break, so that it reads
// as a cause after a colon. Never empty: an unknown code is named by its number.
[[nodiscard]] std::string SystemMessage(unsigned long code);
// SystemMessage of the calling thread's last error.
[[nodiscard]] std::string LastSystemMessage();

}  // namespace zenk
