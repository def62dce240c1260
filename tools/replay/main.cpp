// SPDX-License-Identifier: Zlib
// zenk-replay: runs the game without a screen from a key script and prints what happened.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/os/Program.h"
#include "tools/replay/Replay.h"

namespace {

namespace replay = zenk::replay;

[[noreturn]] void OutputFailed() {
    throw replay::WriteError(std::string("cannot write the output: ") + std::strerror(errno));
}

// Stdout is fully buffered: a full device shows at the write that flushes, so every line asks.
void WriteLine(std::string_view line) {
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
        std::fputc('\n', stdout) == EOF || std::ferror(stdout) != 0)
        OutputFailed();
}

void FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) OutputFailed();
}

}  // namespace

int main(int argc, char** argv) {
    zenk::OpenStandardStreams();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    replay::Options options;
    try {
        // Found as the game finds its own; without it, only --exe-dir says where the pictures are.
        std::string why;
        const std::filesystem::path self = zenk::FindExecutablePath(why).value_or("");
        options = replay::ParseArguments(arguments, self.parent_path().string());
        if (options.exeDir.empty() && !options.help)
            throw replay::UsageError("cannot find its own folder (" + why + "); give --exe-dir");
    } catch (const replay::UsageError& error) {
        std::fprintf(stderr, "zenk-replay: %s\n%s", error.what(), replay::Usage().c_str());
        return replay::kExitUsage;
    }
    std::optional<std::string> errorBox;
    try {
        if (options.help) {
            std::fputs(replay::Usage().c_str(), stdout);
        } else {
            errorBox = replay::Run(options, WriteLine);
        }
        FinishOutput();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zenk-replay: %s\n", error.what());
        return replay::kExitWriteFailed;
    }
    if (!errorBox) return 0;
    std::fprintf(stderr, "zenk-replay: the game showed an error: %s\n", errorBox->c_str());
    return replay::kExitGameError;
}
