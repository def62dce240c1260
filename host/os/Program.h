// SPDX-License-Identifier: Zlib
#pragma once
// The running program as the operating system knows it: its standard streams, where its
// executable lies, found without the working directory (the game's pictures lie beside it, and a
// folder guessed wrongly would load someone else's), and the name it was started by, for its
// messages.

#include <optional>
#include <string>

namespace zenk {

// Opens the null device in place of any standard stream (input, output, error) the program was
// started without, as daemons do: otherwise the first file or pipe it opens takes that number,
// and a message meant for stderr lands in it. Called first thing in main.
void OpenStandardStreams();

// The executable's full path, or nullopt with `why` saying what each way found. Asked once,
// before the game runs: a fallback may resolve against the working directory at start-up.
[[nodiscard]] std::optional<std::string> FindExecutablePath(std::string& why);

// The name the program was started by, without its folder ("zenk", "Salvek1"); valid for the
// program's life.
[[nodiscard]] const char* ProgramName();

// The command the program was started by, as its caller typed it ("zenk", "build/bin/Salvek1"),
// for hints that tell the user what to run; valid for the program's life.
[[nodiscard]] const char* ProgramCommand();

}  // namespace zenk
