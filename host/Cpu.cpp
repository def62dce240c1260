// SPDX-License-Identifier: Zlib
#include "host/Cpu.h"

#include <cstdio>
#include <cstdlib>

namespace zenk {

namespace {

// Probes the processor from the top level down, lets an environment variable lower the result, and
// keeps that answer for the rest of the run. The override rule takes its inputs as arguments and
// hands back its complaint, so only the last function touches the environment and stderr. Names
// are indexed by the enum's value, so their order must match CpuLevel's.
constexpr std::array<const char*, kCpuLevels> kNames = {"plain", "sse2", "avx2", "avx512",
                                                        "avx512vbmi"};

CpuLevel HighestAvailable() {
    for (CpuLevel level : {CpuLevel::Avx512Vbmi, CpuLevel::Avx512, CpuLevel::Avx2, CpuLevel::Sse2})
        if (CpuLevelAvailable(level)) return level;
    return CpuLevel::Plain;
}

}  // namespace

bool CpuLevelAvailable(CpuLevel level) {
#if defined(__x86_64__)
    switch (level) {
        case CpuLevel::Avx512Vbmi:
            // Asking for the level below as well keeps the levels cumulative: VBMI without BW does
            // not qualify.
            return CpuLevelAvailable(CpuLevel::Avx512) && __builtin_cpu_supports("avx512vbmi");
        case CpuLevel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl");
        case CpuLevel::Avx2:
            return __builtin_cpu_supports("avx2");
        default:
            // Plain and Sse2 end here; SSE2 is part of the x86-64 baseline.
            return true;
    }
#elif defined(__wasm_simd128__)
    // Its module does not load without SIMD.
    return level <= CpuLevel::Sse2;
#else
    return level == CpuLevel::Plain;
#endif
}

std::optional<CpuLevel> ParseCpuLevel(std::string_view name) {
    // The match is exact and case-sensitive: "sse2" at index 1 gives Sse2, "SSE2" gives nothing.
    for (std::size_t i = 0; i < kCpuLevels; ++i)
        if (name == kNames[i]) return static_cast<CpuLevel>(i);
    return std::nullopt;
}

const char* CpuLevelName(CpuLevel level) { return kNames[static_cast<std::size_t>(level)]; }

CpuLevel OverriddenCpuLevel(const char* value, CpuLevel highest, std::string& complaint) {
    complaint.clear();
    if (value == nullptr) return highest;
    const std::optional<CpuLevel> asked = ParseCpuLevel(value);
    if (!asked) {
        complaint = std::string("ZENK_CPU=") + value +
                    " is not one of plain, sse2, avx2, avx512, avx512vbmi; ignored";
        return highest;
    }
    // With Avx2 (2) as highest, avx512 (3) is capped here, while sse2 (1) passes through.
    if (*asked > highest) {
        complaint = std::string("ZENK_CPU=") + value + ": this processor goes up to " +
                    CpuLevelName(highest);
        return highest;
    }
    return *asked;
}

CpuLevel ChosenCpuLevel() {
    // A local static is initialized once even when threads race, so the complaint prints at most
    // once.
    static const CpuLevel chosen = [] {
        std::string complaint;
        const CpuLevel level =
            OverriddenCpuLevel(std::getenv("ZENK_CPU"), HighestAvailable(), complaint);
        if (!complaint.empty()) std::fprintf(stderr, "%s\n", complaint.c_str());
        return level;
    }();
    return chosen;
}

}  // namespace zenk
