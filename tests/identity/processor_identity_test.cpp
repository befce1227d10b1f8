/*
 * Feeds processorIdentity made-up CPUID leaves and a made-up system description, then checks the
 * brand, signature and feature flags that come out. A test fills a FakeMachineSources before the
 * call, and each case gets a fresh one so that no leaf carries over. The leaves come first; the
 * description steps in where they give no brand or leaf 0 reports none, and "unknown" stands where
 * neither delivers. signatureFromLeaf1 and collapseSpaces are also tested directly.
 */
#include "identity/processor_identity.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity::processorIdentity;
using identity_test::FakeMachineSources;
using identity_test::setBrand;

TEST(ProcessorBrand, CleansTheBrandLeaves) {
    struct Case {
        // A std::string rather than a C string, because one case carries a NUL inside its 11 bytes
        // and the brand must end there.
        std::string leaves;
        std::string brand;
    };
    const Case cases[] = {
        {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        // Right-justified brands and stray ")" lose their lead; trailing spaces stay.
        {"        Intel(R) Xeon(R) CPU  ", "Intel(R) Xeon(R) CPU  "},
        {") \t\n\r\f\vAMD Ryzen", "AMD Ryzen"},
        // Only 47 of the 48 bytes count.
        {std::string(47, 'A') + "B", std::string(47, 'A')},
        {std::string(48, ' '), ""},
        {std::string("AMD\0garbage", 11), "AMD"},
    };
    for (const auto& c : cases) {
        FakeMachineSources sources;
        setBrand(sources, c.leaves);
        // A nonzero EAX in leaf 0 says that basic leaves exist; with 0 the fallback would be
        // tried.
        sources.leaves[0] = {0x16, 0, 0, 0};
        EXPECT_EQ(processorIdentity(sources).brand, c.brand) << c.leaves;
    }
}

// The extended model forms the high four bits of the model: 0x000906EA has model 0xE and extended
// model 9, so 0x9E = 158. The extended family is added to 15: 0x00A20F10 gives 15 + 0x0A = 25, and
// 0x0FF00F00 gives 15 + 255 = 270.
TEST(ProcessorSignature, AppliesExtendedFamilyAndModelOnlyWhereDefined) {
    struct Case {
        uint32_t eax;
        const char* signature;
    };
    const Case cases[] = {
        {0x000906EA, "Family 6 Model 158 Stepping 10"},  // family 6 takes the extended model
        {0x00A20F10, "Family 25 Model 33 Stepping 0"},   // family 15 takes both extensions
        {0x00000F29, "Family 15 Model 2 Stepping 9"},
        {0x00050543, "Family 5 Model 4 Stepping 3"},  // any other family ignores the extended model
        {0x0FF00F00, "Family 270 Model 0 Stepping 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identity::signatureFromLeaf1(c.eax), c.signature) << std::hex << c.eax;
    }
}

TEST(ProcessorIdentity, FeatureFlagsAreLeaf1Edx) {
    FakeMachineSources sources;
    setBrand(sources, "CPU");
    sources.leaves[0] = {0x16, 0, 0, 0};
    sources.leaves[1] = {0x000906EA, 0, 0, 0x0F8BFBFF};
    const auto id = processorIdentity(sources);
    EXPECT_EQ(id.featureFlags, 0x0F8BFBFFu);
    EXPECT_EQ(id.signature, "Family 6 Model 158 Stepping 10");
}

// Brand and signature fall back together: with leaf 0 at 0 the description's name replaces even a
// brand the leaves could give. The flags still come from leaf 1 as long as CPUID exists. The name
// has its spaces collapsed, and the identifier loses what stands before "Family".
TEST(ProcessorIdentity, FallsBackToTheSystemDescription) {
    const identity::ProcessorText text{"  Intel(R)  Core(TM)   i5 CPU", "x86 Family 6 Model 158 Stepping 10",
                                       0x178BFBFF};
    struct Case {
        const char* name;
        bool brandLeaves;   // the extended leaves reach the brand
        uint32_t leaf0Eax;  // 0 sends the signature to the fallback
        bool hasCpuid;
        const char* brand;
        const char* signature;
        uint32_t flags;
    };
    const Case cases[] = {
        {"no brand leaves", false, 0x16, true, "Intel(R) Core(TM) i5 CPU", "Family 6 Model 158 Stepping 10",
         0xBFEBFBFF},
        {"leaf 0 reports no leaves", true, 0, true, "Intel(R) Core(TM) i5 CPU",
         "Family 6 Model 158 Stepping 10", 0xBFEBFBFF},
        {"no CPUID at all", false, 0, false, "Intel(R) Core(TM) i5 CPU", "Family 6 Model 158 Stepping 10",
         0x178BFBFF},
    };
    for (const auto& c : cases) {
        FakeMachineSources sources;
        sources.text = text;
        if (c.hasCpuid) {
            // The highest extended leaf is 0x80000001, short of the brand text that starts at
            // 0x80000002. This comes before setBrand so that it can't overwrite what setBrand
            // stores.
            sources.leaves[0x80000000] = {0x80000001, 0, 0, 0};
            if (c.brandLeaves)
                setBrand(sources, "Leaves");
            sources.leaves[0] = {c.leaf0Eax, 0, 0, 0};
            sources.leaves[1] = {0x000906EA, 0, 0, 0xBFEBFBFF};
        }
        const auto id = processorIdentity(sources);
        EXPECT_EQ(id.brand, c.brand) << c.name;
        EXPECT_EQ(id.signature, c.signature) << c.name;
        EXPECT_EQ(id.featureFlags, c.flags) << c.name;
    }
}

// No leaves are set, so the description is the sole source. Without a name its identifier is not
// used either, while a name without a usable identifier is kept. An empty name counts as present,
// unlike nullopt.
TEST(ProcessorIdentity, PartialSystemDescriptionKeepsWhatItCannotReplace) {
    struct Case {
        const char* name;
        std::optional<identity::ProcessorText> text;
        const char* brand;
        const char* signature;
    };
    const Case cases[] = {
        {"unreadable", std::nullopt, "unknown", "unknown"},
        {"no name", identity::ProcessorText{std::nullopt, "Family 6 Model 1 Stepping 1", {}}, "unknown",
         "unknown"},
        {"no identifier", identity::ProcessorText{"CPU", std::nullopt, {}}, "CPU", "unknown"},
        {"identifier without Family", identity::ProcessorText{"CPU", "x86 Model 1", {}}, "CPU", "unknown"},
        {"empty name", identity::ProcessorText{"", "Family 6 Model 1 Stepping 1", {}}, "",
         "Family 6 Model 1 Stepping 1"},
    };
    for (const auto& c : cases) {
        FakeMachineSources sources;
        sources.text = c.text;
        const auto id = processorIdentity(sources);
        EXPECT_EQ(id.brand, c.brand) << c.name;
        EXPECT_EQ(id.signature, c.signature) << c.name;
        EXPECT_EQ(id.featureFlags, 0u) << c.name;
    }
}

// The counterpart of the fallback case above: with no description to replace it, the brand read
// from the leaves survives.
TEST(ProcessorIdentity, Leaf0WithoutLeavesKeepsTheBrandWhenTheFallbackFails) {
    FakeMachineSources sources;
    setBrand(sources, "Brand From Leaves");
    sources.leaves[0] = {0, 0, 0, 0};
    const auto id = processorIdentity(sources);
    EXPECT_EQ(id.brand, "Brand From Leaves");
    EXPECT_EQ(id.signature, "unknown");
}

TEST(CollapseSpaces, LeadingSpacesGoAndRunsBecomeOne) {
    EXPECT_EQ(identity::collapseSpaces("  Intel(R)  Core(TM)   i7 CPU"), "Intel(R) Core(TM) i7 CPU");
    EXPECT_EQ(identity::collapseSpaces("   "), "");
    // Tabs are not spaces here and stay as they are; a trailing run shrinks to one space instead
    // of vanishing.
    EXPECT_EQ(identity::collapseSpaces("A\t\tB  "), "A\t\tB ");
}

}  // namespace
