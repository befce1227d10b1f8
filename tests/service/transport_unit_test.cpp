/*
 * Table-driven checks of how form fields become an encoded string and of which transfer results
 * count as usable. Each test walks a vector of cases, calls one function per row and adds the row
 * to the failure message, so a new case is just a new row.
 */
#include "service/transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FormEncode, WritesPairsInOrderAndPercentEncodesEverythingButUnreservedBytes) {
    struct Case {
        const char* name;
        FormFields fields;
        std::string expected;
    };
    // The NUL row builds its string with an explicit length of 4, since a plain literal would end
    // at the first NUL. Non-ASCII text is escaped byte by byte: 中 is E4 B8 AD in UTF-8 and gives
    // %E4%B8%AD.
    const std::vector<Case> cases = {
        {"no fields", {}, ""},
        {"one field", {{"hwid", "0a1b"}}, "hwid=0a1b"},
        {"order kept, not sorted", {{"z", "1"}, {"a", "2"}, {"m", "3"}}, "z=1&a=2&m=3"},
        {"empty value", {{"pluginsid", ""}}, "pluginsid="},
        {"unreserved bytes stay", {{"AZaz09-._~", "AZaz09-._~"}}, "AZaz09-._~=AZaz09-._~"},
        {"machine description",
         {{"verify", "Intel(R) Core(TM) i7; 中文 & =+/?"}},
         "verify=Intel%28R%29%20Core%28TM%29%20i7%3B%20%E4%B8%AD%E6%96%87%20%26%20%3D%2B%2F%3F"},
        {"keys are encoded too", {{"a b&c", "x"}}, "a%20b%26c=x"},
        {"space is %20, not +", {{"t", " "}}, "t=%20"},
        {"upper-case hex, NUL and high bytes", {{"b", std::string("\0\n\x7f\xff", 4)}}, "b=%00%0A%7F%FF"},
        {"reserved punctuation",
         {{"p", "!*'();:@&=+$,/?#[]%\""}},
         "p=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25%22"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formEncode(c.fields), c.expected) << c.name;
    }
}

TEST(IsUsableReply, NeedsStatus200To206AndMoreThanTenBytes) {
    struct Case {
        int32_t status;
        size_t bodySize;
        bool usable;
    };
    // Both limits are probed from either side: 10 bytes fail and 11 pass, 199 and 207 fail where
    // 200 and 206 pass.
    const std::vector<Case> cases = {
        {200, 10, false},  {200, 11, true},   {200, 0, false},  {201, 11, true},     {204, 11, true},
        {206, 11, true},   {207, 11, false},  {199, 11, false}, {0, 11, false},      {302, 100, false},
        {404, 100, false}, {500, 100, false}, {206, 10, false}, {200, 100000, true},
    };
    for (const auto& c : cases) {
        TransferResult result;
        result.status = c.status;
        result.body.assign(c.bodySize, 'x');
        EXPECT_EQ(isUsableReply(result), c.usable) << "status " << c.status << ", " << c.bodySize << " bytes";
    }
}

}  // namespace
