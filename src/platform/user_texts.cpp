#include "platform/user_texts.h"

#include <charconv>

std::string UserTexts::say(const char*, const char* text,
                           std::initializer_list<std::string_view> args) const {
    return FillIn(text, args);
}

std::string UserTexts::count(const char*, const char* text, int count) const {
    std::string filled;
    for (std::string_view rest = text; !rest.empty();) {
        if (rest.starts_with("%n")) {
            filled += whole(count);
            rest.remove_prefix(2);
        } else {
            filled += rest.front();
            rest.remove_prefix(1);
        }
    }
    return filled;
}

std::string UserTexts::decimal(double value) const {
    // Not printf: Qt puts the session's locale in force, which may write a decimal comma.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string("0.00");
}

std::string UserTexts::whole(std::int64_t value) const {
    return std::to_string(value);
}

const UserTexts& writtenTexts() {
    static const UserTexts texts;
    return texts;
}

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t argument = static_cast<std::size_t>(next - '1');
        if (text[i] == '%' && next >= '1' && next <= '9' && argument < args.size()) {
            filled += *(args.begin() + argument);
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}
