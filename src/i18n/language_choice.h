#pragma once

#include <optional>
#include <string_view>

// The language the user asked for in the settings.
enum class LanguageChoice {
    FollowSystem,
    Chinese,
    English,
};

// The choice as the settings keep it ("system", "zh", "en"), and back; nothing for an unknown value.
std::string_view languageChoiceKey(LanguageChoice choice);
std::optional<LanguageChoice> parseLanguageChoice(std::string_view key);
