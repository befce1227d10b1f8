/*
 * Compares filled-in user texts with exact strings. FillIn is tried alone on numbered places, then
 * the texts from writtenTexts(), which keep the text as it is and write numbers without grouping
 * digits.
 */
#include "platform/user_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserTexts, ArgumentsFillTheirNumbersOnceAndNothingElse) {
    // "%1%" with "45" gives "45%": the first percent takes the digit after it, the last has none
    // and stays.
    const struct {
        const char* text;
        std::initializer_list<std::string_view> args;
        const char* filled;
    } cases[] = {
        {"%1 已暂停", {"a.zip"}, "a.zip 已暂停"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1%", {"45"}, "45%"},
        {"%1，%1", {"x"}, "x，x"},
        // What an argument brings in is not read again: a file may be named "%2".
        {"%1 / %2", {"%2", "b"}, "%2 / b"},
        {"%3 left as it is", {"a"}, "%3 left as it is"},
        {"%0 and %", {"a"}, "%0 and %"},
        {"100%", {}, "100%"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FillIn(c.text, c.args), c.filled) << c.text;
    }
}

TEST(UserTexts, WrittenTextsSayTheTextAsItIsWithPlainNumbers) {
    const UserTexts& texts = writtenTexts();
    EXPECT_EQ(texts.say("Any", "%1MB", {"2.50"}), "2.50MB");
    EXPECT_EQ(texts.count("Any", "共计：%n 个文件", 3), "共计：3 个文件");
    EXPECT_EQ(texts.count("Any", "%n 秒，%n", 1), "1 秒，1");
    EXPECT_EQ(texts.decimal(1234.5), "1234.50");
    // 0.125 is exact in binary, so this is a tie, and it goes to the even digit: 0.12, not 0.13.
    EXPECT_EQ(texts.decimal(0.125), "0.12") << "the double's own value rounded, as printf does";
    EXPECT_EQ(texts.whole(1234567), "1234567");
}

}  // namespace
