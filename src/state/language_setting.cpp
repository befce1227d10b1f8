#include "state/language_setting.h"

#include "platform/settings_store.h"

#include <optional>
#include <string>

LanguageChoice ReadLanguageSetting(const SettingsStore& store) {
    const std::optional<std::string> key = store.readText(kLanguageKey);
    if (!key) {
        return LanguageChoice::FollowSystem;
    }
    return parseLanguageChoice(*key).value_or(LanguageChoice::FollowSystem);
}

LanguageChoice ReadLanguageSetting(const std::filesystem::path& settingsFile) {
    const std::optional<SettingsStore> store = SettingsStore::openForRead(settingsFile);
    return store ? ReadLanguageSetting(*store) : LanguageChoice::FollowSystem;
}

bool WriteLanguageSetting(SettingsStore& store, LanguageChoice choice) {
    return store.writeText(kLanguageKey, std::string(languageChoiceKey(choice)));
}
