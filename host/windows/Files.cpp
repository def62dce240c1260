// SPDX-License-Identifier: Zlib
// Files through the wide Win32 calls, so that any path the user has opens. A handle is shared
// for reading, writing and deleting, so that the game holding a picture keeps no one from
// reading, changing or deleting it; replacing it waits until the game lets go, since Windows
// keeps a file's name while it is open.
#include "host/os/Files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "host/windows/Wide.h"

namespace zenk {

namespace {

constexpr char kNotRegular[] = "Not a regular file";

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A path into the device namespace (\\.\NUL, \\.\pipe\...), or a name such as NUL or CON that
// the system takes for a device wherever it lies: opening one may already act (a pipe counts
// the reader as its client).
bool NamesDevice(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    const bool local =
        full.starts_with(LR"(\\?\)") && (full.starts_with(LR"(\\?\UNC\)") ||
                                         (full.size() > 6 && full[5] == L':' && full[6] == L'\\'));
    return full.starts_with(LR"(\\.\)") || (full.starts_with(LR"(\\?\)") && !local);
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Returns a file that is not open, saying why when asked.
RegularFile Refused(std::string reason, std::string* whyNot) {
    if (whyNot != nullptr) *whyNot = std::move(reason);
    return {};
}

// Beside the file, so that the move stays on one volume; hidden while it is written, and named
// by the process, so that no reader or other writer takes it for the file.
std::wstring TemporaryName(const std::wstring& path) {
    std::filesystem::path temporary(path);
    std::wstring name(L".");
    name.append(temporary.filename().wstring())
        .append(L".")
        .append(std::to_wstring(GetCurrentProcessId()))
        .append(L".part");
    temporary.replace_filename(name);
    return temporary.wstring();
}

// "" once the bytes are all in the file, else the system's reason. Closes the file either way.
std::string WriteAndClose(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::string reason;
    for (std::size_t done = 0; done < bytes.size() && reason.empty();) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        if (WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) == 0)
            reason = LastSystemMessage();
        done += wrote;
    }
    if (CloseHandle(file) == 0 && reason.empty()) reason = LastSystemMessage();
    return reason;
}

}  // namespace

RegularFile RegularFile::Open(const std::string& path, std::string* whyNot) {
    const std::wstring wide = Widened(path);
    // A folder cannot be opened this way at all; it is named for what it is, as elsewhere.
    if (IsDirectory(wide)) return Refused(std::strerror(EISDIR), whyNot);
    if (NamesDevice(wide)) return Refused(kNotRegular, whyNot);
    RegularFile file(reinterpret_cast<std::intptr_t>(CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file.IsOpen()) return Refused(LastSystemMessage(), whyNot);
    // What the path named may have changed since it was looked at.
    if (GetFileType(Handle(file.handle_)) != FILE_TYPE_DISK) return Refused(kNotRegular, whyNot);
    return file;
}

RegularFile::~RegularFile() {
    if (IsOpen()) CloseHandle(Handle(handle_));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) CloseHandle(Handle(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

std::optional<std::uint64_t> RegularFile::Size() const {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(Handle(handle_), &size) == 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::size_t> RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into,
                                               std::string* whyNot) const {
    // The offset goes with the request, so the handle's own position does not matter.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // One request reads at most a DWORD's worth; a short read is what callers expect anyway.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (ReadFile(Handle(handle_), into.data(), wanted, &got, &at) != 0) return got;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    if (whyNot != nullptr) *whyNot = LastSystemMessage();
    return std::nullopt;
}

std::string ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::wstring wide = Widened(path);
    // Windows would say only "Access is denied" of a folder in the way.
    if (IsDirectory(wide)) return std::strerror(EISDIR);
    const std::wstring temporary = TemporaryName(wide);
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    std::string reason =
        file == INVALID_HANDLE_VALUE ? LastSystemMessage() : WriteAndClose(file, bytes);
    if (!reason.empty()) {
        DeleteFileW(temporary.c_str());
        return reason;
    }
    // The file keeps the attributes it had as the temporary one, and should not stay hidden.
    // MoveFileExW replaces an existing file in one step, as std::rename does not here.
    if (SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL) != 0 &&
        MoveFileExW(temporary.c_str(), wide.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return {};
    reason = LastSystemMessage();
    DeleteFileW(temporary.c_str());
    return reason;
}

}  // namespace zenk
