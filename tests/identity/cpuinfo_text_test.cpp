/*
 * Checks how /proc/cpuinfo text becomes a processor name, an identifier line and a feature mask.
 * parseCpuinfo takes a whole text and fills only the parts it finds, while featureFlagsFromNames
 * takes a bare flag list and returns just the mask.
 */
#include "identity/cpuinfo_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kTwoProcessors =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 158\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "stepping\t: 10\n"
    "flags\t\t: fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush mmx fxsr sse "
    "sse2 ss syscall nx lm constant_tsc pni ssse3\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Other\n"
    "flags\t\t: fpu\n";

// The second processor's name and flags must not replace the first's. Since ht is not listed, bit
// 28 stays clear.
TEST(Cpuinfo, ReadsTheFirstProcessor) {
    const auto text = identity::parseCpuinfo(kTwoProcessors);
    EXPECT_EQ(text.nameString, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(text.identifier, "Family 6 Model 158 Stepping 10");
    EXPECT_EQ(text.featureFlags, 0x0F8BFBFFu);
}

// The identifier needs family, model and stepping together, so a missing stepping drops all of it.
TEST(Cpuinfo, MissingPartsStayAbsent) {
    const auto text = identity::parseCpuinfo("processor\t: 0\ncpu family\t: 6\nmodel\t\t: 1\n");
    EXPECT_FALSE(text.nameString);
    EXPECT_FALSE(text.identifier);
    EXPECT_FALSE(text.featureFlags);
    EXPECT_FALSE(identity::parseCpuinfo("").nameString);
}

// Each known name sets one bit: ht is bit 28 and pbe bit 31, hence 0x90000000.
TEST(Cpuinfo, FeatureNamesMapToLeaf1Bits) {
    struct Case {
        const char* flags;
        uint32_t edx;
    };
    const Case cases[] = {
        {"", 0},
        {"fpu", 0x1},
        {"sep", 0x800},
        {"ht pbe", 0x90000000},
        // Names of other leaves, including ones that contain a leaf 1 name, add nothing.
        {"sse4_1 sse4_2 avx pse36x pni", 0},
        {"fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush mmx fxsr sse sse2 "
         "ss ht",
         0x1F8BFBFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity::featureFlagsFromNames(c.flags), c.edx) << c.flags;
}

}  // namespace
