// SPDX-License-Identifier: Zlib
// The processor level: ZENK_CPU's values as levels, capped to the processor, and a kernel's
// variants picked at or below a level.

#include <gtest/gtest.h>

#include <string>

#include "host/Cpu.h"

namespace zenk::testing {
namespace {

// Checks the path from a ZENK_CPU value to a kernel variant: a name is parsed to a level, the
// level is capped to the highest one given, and a variant table is searched at or below it. The
// override cases pass the highest level as an argument, so their results do not depend on the
// machine running them. The availability test asks the real processor instead.
TEST(CpuLevelTest, NamesReadBackAsTheirLevels) {
    for (CpuLevel level : kEveryCpuLevel) EXPECT_EQ(ParseCpuLevel(CpuLevelName(level)), level);
    // Matching is exact: upper case, a trailing space or extra characters give nullopt, not the
    // nearest level.
    for (const char* bad : {"", "AVX2", "avx", "sse4", "avx2 ", "avx5120"})
        EXPECT_EQ(ParseCpuLevel(bad), std::nullopt) << '"' << bad << '"';
}

TEST(CpuLevelTest, TheOverrideLowersCapsOrIsIgnored) {
    struct Case {
        const char* value;
        CpuLevel highest;
        CpuLevel chosen;
        const char* complaint;
    };
    for (const Case& c : {
             // A null value means unset and brings no complaint, unlike the empty string in the
             // last case.
             Case{nullptr, CpuLevel::Avx2, CpuLevel::Avx2, ""},
             Case{"plain", CpuLevel::Avx512, CpuLevel::Plain, ""},
             Case{"sse2", CpuLevel::Avx2, CpuLevel::Sse2, ""},
             Case{"avx2", CpuLevel::Avx2, CpuLevel::Avx2, ""},
             Case{"avx512", CpuLevel::Avx2, CpuLevel::Avx2,
                  "ZENK_CPU=avx512: this processor goes up to avx2"},
             Case{"avx512", CpuLevel::Avx512Vbmi, CpuLevel::Avx512, ""},
             Case{"avx512vbmi", CpuLevel::Avx512, CpuLevel::Avx512,
                  "ZENK_CPU=avx512vbmi: this processor goes up to avx512"},
             Case{"fast", CpuLevel::Sse2, CpuLevel::Sse2,
                  "ZENK_CPU=fast is not one of plain, sse2, avx2, avx512, avx512vbmi; ignored"},
             Case{"", CpuLevel::Plain, CpuLevel::Plain,
                  "ZENK_CPU= is not one of plain, sse2, avx2, avx512, avx512vbmi; ignored"},
         }) {
        // Starts filled so that the cases expecting "" prove the function clears it.
        std::string complaint = "stale";
        EXPECT_EQ(OverriddenCpuLevel(c.value, c.highest, complaint), c.chosen)
            << (c.value ? c.value : "unset");
        EXPECT_EQ(complaint, c.complaint);
    }
}

TEST(CpuLevelTest, PlainIsAlwaysAvailableAndTheChosenLevelIs) {
    EXPECT_TRUE(CpuLevelAvailable(CpuLevel::Plain));
    EXPECT_TRUE(CpuLevelAvailable(ChosenCpuLevel()));
}

// Each returns its own number, so calling the picked pointer tells which variant it was.
int Plain() { return 0; }
int Sse2() { return 1; }
int Avx512() { return 3; }

TEST(CpuVariantsTest, TheHighestVariantAtOrBelowTheLevel) {
    constexpr CpuVariants<int (*)()> variants = {
        {CpuLevel::Plain, Plain}, {CpuLevel::Sse2, Sse2}, {CpuLevel::Avx512, Avx512}};
    EXPECT_EQ(variants.AtMost(CpuLevel::Plain)(), 0);
    EXPECT_EQ(variants.AtMost(CpuLevel::Sse2)(), 1);
    // The table has no Avx2 entry, so the pick falls back to Sse2 and not up to Avx512.
    EXPECT_EQ(variants.AtMost(CpuLevel::Avx2)(), 1);
    EXPECT_EQ(variants.AtMost(CpuLevel::Avx512)(), 3);
    constexpr CpuVariants<int (*)()> plainOnly = {{CpuLevel::Plain, Plain}};
    EXPECT_EQ(plainOnly.AtMost(CpuLevel::Avx512)(), 0);
}

}  // namespace
}  // namespace zenk::testing
