#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string_view>

// The language the user asked for in the settings.
enum class LanguageChoice {
    FollowSystem,
    Chinese,
    English,
};

// The language the windows speak. Chinese is the language the texts are written in; English comes from
// the program's translation.
enum class UiLanguage {
    Chinese,
    English,
};

// The choice as the settings keep it ("system", "zh", "en"), and back; nothing for an unknown value.
std::string_view languageChoiceKey(LanguageChoice choice);
std::optional<LanguageChoice> parseLanguageChoice(std::string_view key);

// Following the system, a Chinese locale gives Chinese and any other English.
UiLanguage resolveLanguage(LanguageChoice choice, const QLocale& system);

// The locale numbers, sizes, dates and prices are written in for a language.
QLocale localeFor(UiLanguage language);

// Puts the language in force for the whole program: the program's translation, Qt's own for its dialogs,
// and the default locale. Every widget then gets a LanguageChange event. Run on the UI thread, after the
// application object exists. Putting the language already in force again changes nothing.
void InstallUiLanguage(UiLanguage language);

// The language last put in force (Chinese before any).
UiLanguage currentUiLanguage();
