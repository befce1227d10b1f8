#pragma once

#include "platform/user_texts.h"

#include <string>

namespace testing_support {

// Texts in a language of their own, so that a test sees which words and numbers went through them:
// every text in brackets, "[已暂停]", its numbers between angles, "<1.00>".
class MarkedTexts : public UserTexts {
public:
    std::string say(const char* context, const char* text,
                    std::initializer_list<std::string_view> args) const override {
        return "[" + UserTexts::say(context, text, args) + "]";
    }
    std::string count(const char* context, const char* text, int count) const override {
        return "[" + UserTexts::count(context, text, count) + "]";
    }
    std::string decimal(double value) const override { return "<" + UserTexts::decimal(value) + ">"; }
    std::string whole(std::int64_t value) const override { return "<" + UserTexts::whole(value) + ">"; }
};

}  // namespace testing_support
