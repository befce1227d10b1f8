#pragma once

#include "i18n/language_choice.h"

#include <filesystem>

class SettingsStore;

// The settings' key of the language the windows speak.
inline constexpr const char* kLanguageKey = "Language";

// The language the settings in `store` ask for; following the system when they hold none or a value not
// known.
LanguageChoice ReadLanguageSetting(const SettingsStore& store);
// The same from the settings file, read for it alone: the language is wanted before the first window,
// long before the other settings are.
LanguageChoice ReadLanguageSetting(const std::filesystem::path& settingsFile);
bool WriteLanguageSetting(SettingsStore& store, LanguageChoice choice);
