// SPDX-License-Identifier: Zlib
#include "platform/System.h"

namespace zenk {

// Passes key, clock, beep and executable-path requests to whichever host is current at the time of
// the call and keeps no state here; splitting a path is plain string work.
std::int16_t GetAsyncKeyState(std::int32_t virtualKey) {
    Host& host = Host::Current();
    const bool pressed = host.KeyPressedSinceLastQuery(virtualKey);
    const bool down = host.KeyIsDown(virtualKey);
    // Held and newly pressed gives 0x8001, which is -32767 as a signed 16-bit value, so a negative
    // result means the key is down.
    return static_cast<std::int16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

std::uint32_t timeGetTime() { return Host::Current().Milliseconds(); }

bool MessageBeep(std::uint32_t) {
    Host::Current().Beep();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = Host::Current().CounterFrequency();
    // A zero frequency is reported as failure, as counts cannot be divided by it.
    return *frequency != 0;
}

bool QueryPerformanceCounter(std::int64_t* count) {
    *count = Host::Current().Counter();
    return true;
}

std::string ParamStr(int index) { return index == 0 ? Host::Current().ExecutablePath() : ""; }

std::string ExtractFilePath(const std::string& fileName) {
#ifdef _WIN32
    // Windows takes either slash, and a drive's colon ends its folder part too ("C:Salvek1").
    const auto slash = fileName.find_last_of("\\/:");
#else
    const auto slash = fileName.rfind('/');
#endif
    // Keeps the separator, so a file name can be appended directly: "/opt/a" has its last slash at
    // 4 and yields the five characters "/opt/".
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace zenk
