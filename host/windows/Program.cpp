// SPDX-License-Identifier: Zlib
// The executable's path from the system's record of the module, which needs no working
// directory and holds any letter the file system does.
#include "host/os/Program.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <memory>
#include <string_view>

#include "host/windows/Wide.h"

namespace zenk {

namespace {

// The module's full path; empty with `why` set when the system cannot say.
std::wstring ModulePath(std::string& why) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            why = "GetModuleFileNameW: " + LastSystemMessage();
            return {};
        }
        // A path that fills the buffer has been cut: try again with room to spare.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::optional<std::string> FindExecutablePath(std::string& why) {
    const std::wstring path = ModulePath(why);
    if (path.empty()) return std::nullopt;
    return Narrowed(path);
}

// The file's name without its folder and without ".exe", as the program's messages name it.
const char* ProgramName() {
    static const std::string name = [] {
        std::string why;
        const std::string path = Narrowed(ModulePath(why));
        std::string_view file(path);
        file.remove_prefix(file.find_last_of("\\/:") + 1);
        if (file.size() > 4 && CompareStringOrdinal(Widened(file.substr(file.size() - 4)).c_str(),
                                                    -1, L".exe", -1, TRUE) == CSTR_EQUAL)
            file.remove_suffix(4);
        return std::string(file);
    }();
    return name.c_str();
}

// The first word of the command line, as the caller wrote it.
const char* ProgramCommand() {
    static const std::string command = [] {
        int count = 0;
        const std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(
            CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
        return words != nullptr && count > 0 ? Narrowed(words.get()[0])
                                             : std::string(ProgramName());
    }();
    return command.c_str();
}

// A program started without a standard stream has none to mistake a file for: Windows gives
// every file a handle of its own, never one of the standard streams' numbers.
void OpenStandardStreams() {}

}  // namespace zenk
