#pragma once

#include "i18n/language_choice.h"

#include <QLocale>
#include <QString>

// The language the windows speak. Chinese is the language the texts are written in; English comes from
// the program's translation.
enum class UiLanguage {
    Chinese,
    English,
};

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
