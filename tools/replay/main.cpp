// zenk-replay: runs the game without a screen from a key script and prints what happened.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/replay/Replay.h"

int main(int argc, char** argv) {
    namespace replay = zenk::replay;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    replay::Options options;
    try {
        std::error_code unknown;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", unknown);
        options = replay::ParseArguments(arguments, self.parent_path().string());
    } catch (const replay::UsageError& error) {
        std::fprintf(stderr, "zenk-replay: %s\n%s", error.what(), replay::Usage().c_str());
        return 2;
    }
    try {
        replay::Run(options, [](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zenk-replay: %s\n", error.what());
        return 1;
    }
    return 0;
}
