// SPDX-License-Identifier: Zlib
#pragma once
// Which of a kernel's variants runs: the processor is asked once what it has, and a kernel runs
// the highest of its variants at or below the chosen level, so one without an AVX2 variant runs
// its SSE2 one on an AVX2 processor. The x86 levels exist on every build so that code naming
// them compiles anywhere; elsewhere only Plain is available, and in WebAssembly Sse2 as well,
// standing there for its 128-bit SIMD, which the web build is compiled for throughout.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zenk {

// Each level includes the ones before it. Avx512 is AVX-512 F, BW and VL; Avx512Vbmi adds the
// byte permutes (VBMI).
enum class CpuLevel { Plain, Sse2, Avx2, Avx512, Avx512Vbmi };
inline constexpr std::size_t kCpuLevels = 5;
inline constexpr std::array<CpuLevel, kCpuLevels> kEveryCpuLevel = {
    CpuLevel::Plain, CpuLevel::Sse2, CpuLevel::Avx2, CpuLevel::Avx512, CpuLevel::Avx512Vbmi};

// Whether this processor runs code of the level, whatever ZENK_CPU says.
[[nodiscard]] bool CpuLevelAvailable(CpuLevel level);
// The highest available level, lowered by ZENK_CPU=plain|sse2|avx2|avx512|avx512vbmi (read once, at
// the first use) so that a person or a benchmark can pin a path; a level above the processor's is
// capped and an unknown value ignored, each with a line on stderr.
[[nodiscard]] CpuLevel ChosenCpuLevel();

// "plain", "sse2", "avx2", "avx512" or "avx512vbmi" as its level; anything else as nothing.
[[nodiscard]] std::optional<CpuLevel> ParseCpuLevel(std::string_view name);
[[nodiscard]] const char* CpuLevelName(CpuLevel level);
// The level chosen on a processor whose highest level is `highest` when ZENK_CPU is `value`
// (null where it is unset). `complaint` is the stderr line for a value capped or ignored, and
// empty otherwise.
[[nodiscard]] CpuLevel OverriddenCpuLevel(const char* value, CpuLevel highest,
                                          std::string& complaint);

// One variant of a kernel and the level it needs.
template <typename Fn>
struct CpuVariant {
    CpuLevel level;
    Fn run;
};

// A kernel's variants, lowest level first, the first one plain.
template <typename Fn>
class CpuVariants {
public:
    constexpr CpuVariants(std::initializer_list<CpuVariant<Fn>> variants) {
        for (const CpuVariant<Fn>& variant : variants) variants_[count_++] = variant;
    }

    // The highest variant at or below `level`; `level` must be available to be run.
    [[nodiscard]] constexpr Fn AtMost(CpuLevel level) const {
        Fn picked = variants_[0].run;
        for (std::size_t i = 1; i < count_; ++i)
            if (variants_[i].level <= level) picked = variants_[i].run;
        return picked;
    }
    [[nodiscard]] Fn Chosen() const { return AtMost(ChosenCpuLevel()); }

private:
    std::array<CpuVariant<Fn>, kCpuLevels> variants_{};
    std::size_t count_ = 0;
};

}  // namespace zenk
