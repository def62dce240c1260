// SPDX-License-Identifier: Zlib
#pragma once
// The operating-system services the program calls, answered by the current host.

#include <cstdint>
#include <string>

#include "host/Host.h"

namespace zenk {

// The virtual-key codes the game reads.
inline constexpr std::int32_t VK_ESCAPE = Key::Escape;
inline constexpr std::int32_t VK_LEFT = Key::Left;
inline constexpr std::int32_t VK_UP = Key::Up;
inline constexpr std::int32_t VK_RIGHT = Key::Right;
inline constexpr std::int32_t VK_DOWN = Key::Down;

// Top bit (0x8000) while the key is down; low bit (1) when it went down since the previous
// query of that key.
[[nodiscard]] std::int16_t GetAsyncKeyState(std::int32_t virtualKey);

// Milliseconds on the host's clock, wrapping at 2^32.
[[nodiscard]] std::uint32_t timeGetTime();

// The default system beep, whatever the type.
bool MessageBeep(std::uint32_t type);

// The steady high-resolution counter. Both write their value and report success.
bool QueryPerformanceFrequency(std::int64_t* frequency);
bool QueryPerformanceCounter(std::int64_t* count);

// Index 0: the running executable's full path. The program takes no arguments, so any other
// index gives an empty string.
[[nodiscard]] std::string ParamStr(int index);

// The path up to and including its last '/' (on Windows also '\\' or ':'); empty when there is
// none.
[[nodiscard]] std::string ExtractFilePath(const std::string& fileName);

}  // namespace zenk
