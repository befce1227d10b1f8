/*
 * Checks the MD5 helper against fixed digests, then the identifier derived with it from a machine
 * description. The derivation test computes its expected value with md5Hex itself, so the fixed
 * digests in the first test are what anchors both.
 */
#include "state/hwid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HwidTest, Md5MatchesTheReferenceSuiteInLowerCaseHex) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md5Hex(c.input), c.digest) << c.input;
    }
}

// The length 4 is passed because building the string from a bare literal would stop at the NUL and
// give "ab", making both sides equal.
TEST(HwidTest, HashesEveryByteOfTheDescription) {
    // An embedded NUL must not end the hashed text.
    EXPECT_NE(md5Hex(std::string("ab\0c", 4)), md5Hex("ab"));
}

TEST(HwidTest, TheSuffixIsAppendedKeptAndHashed) {
    std::string userInfo = "GenuineIntel;BFEBFBFF000906EA;";
    // The call changes its argument, so the repeat further down starts from a fresh string to
    // present the same input.
    const std::string hwid = deriveHwid(userInfo);

    EXPECT_EQ(userInfo, "GenuineIntel;BFEBFBFF000906EA;_VER_2.0");
    EXPECT_EQ(hwid, md5Hex("GenuineIntel;BFEBFBFF000906EA;_VER_2.0"));
    ASSERT_EQ(hwid.size(), 32u);
    EXPECT_EQ(hwid.find_first_not_of("0123456789abcdef"), std::string::npos) << hwid;

    std::string again = "GenuineIntel;BFEBFBFF000906EA;";
    EXPECT_EQ(deriveHwid(again), hwid);
}

}  // namespace
