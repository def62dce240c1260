// SPDX-License-Identifier: Zlib
#include "host/windows/Wide.h"

#include <windows.h>

#include <climits>

namespace zenk {

namespace {

// The conversions count in int; text longer than that is no path or message.
int Length(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

std::wstring Widened(std::string_view utf8) {
    // The conversion call reports a zero length as an error, so empty text is answered before it.
    if (utf8.empty()) return {};
    const int length = Length(utf8.size());
    // The first call has no output buffer and only counts the UTF-16 units needed. Since the
    // length is explicit, no terminator is counted: two bytes of "é" give 1 unit, a four-byte
    // emoji gives 2.
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), Length(wide.size()));
    return wide;
}

std::string Narrowed(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int length = Length(utf16.size());
    // Sized by a counting call, as in Widened. For CP_UTF8 the last two arguments must be null, or
    // the call fails.
    std::string narrow(static_cast<std::size_t>(WideCharToMultiByte(
                           CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr)),
                       '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, narrow.data(), Length(narrow.size()),
                        nullptr, nullptr);
    return narrow;
}

std::string SystemMessage(unsigned long code) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    wchar_t* text = nullptr;
    DWORD length = 0;
    // English is tried first; language 0 then lets the system choose by its own search order.
    for (const WORD language :
         {static_cast<WORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), WORD{0}}) {
        // With ALLOCATE_BUFFER the system stores a new buffer's address in text, hence the cast of
        // a pointer to a pointer.
        length = FormatMessageW(kFlags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text),
                                0, nullptr);
        if (length != 0) break;
    }
    if (length == 0) return "error " + std::to_string(code);
    std::wstring_view message(text, length);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.remove_suffix(1);
    // Line breaks are gone by now, so "Access is denied.\r\n" ends as "Access is denied".
    if (message.ends_with(L'.')) message.remove_suffix(1);
    // message views the system's buffer, so the copy must be made before LocalFree.
    std::string said = Narrowed(message);
    LocalFree(text);
    return said;
}

std::string LastSystemMessage() { return SystemMessage(GetLastError()); }

}  // namespace zenk
