#include "i18n/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

constexpr std::string_view kFollowSystemKey = "system";
constexpr std::string_view kChineseKey = "zh";
constexpr std::string_view kEnglishKey = "en";

// The translators in force, owned here so that a change of language can take them away again.
struct InstalledTranslators {
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    std::optional<UiLanguage> language;
};

InstalledTranslators& installed() {
    static InstalledTranslators translators;  // UI thread
    return translators;
}

std::unique_ptr<QTranslator> loadTranslator(const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder)) {
        return nullptr;
    }
    return translator;
}

}  // namespace

std::string_view languageChoiceKey(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::Chinese:
            return kChineseKey;
        case LanguageChoice::English:
            return kEnglishKey;
        case LanguageChoice::FollowSystem:
            break;
    }
    return kFollowSystemKey;
}

std::optional<LanguageChoice> parseLanguageChoice(std::string_view key) {
    if (key == kFollowSystemKey) {
        return LanguageChoice::FollowSystem;
    }
    if (key == kChineseKey) {
        return LanguageChoice::Chinese;
    }
    if (key == kEnglishKey) {
        return LanguageChoice::English;
    }
    return std::nullopt;
}

UiLanguage resolveLanguage(LanguageChoice choice, const QLocale& system) {
    switch (choice) {
        case LanguageChoice::Chinese:
            return UiLanguage::Chinese;
        case LanguageChoice::English:
            return UiLanguage::English;
        case LanguageChoice::FollowSystem:
            break;
    }
    return system.language() == QLocale::Chinese ? UiLanguage::Chinese : UiLanguage::English;
}

QLocale localeFor(UiLanguage language) {
    return language == UiLanguage::Chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                           : QLocale(QLocale::English, QLocale::UnitedStates);
}

void InstallUiLanguage(UiLanguage language) {
    InstalledTranslators& translators = installed();
    if (translators.language == language) {
        return;
    }
    for (std::unique_ptr<QTranslator>* old : {&translators.program, &translators.qt}) {
        if (*old) {
            QCoreApplication::removeTranslator(old->get());
            old->reset();
        }
    }
    QLocale::setDefault(localeFor(language));
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == UiLanguage::English) {
        translators.program = loadTranslator(QStringLiteral("tavrinel2_en"), QStringLiteral(":/i18n"));
    } else {
        // Qt's own texts are English; the Chinese program asks for Qt's Chinese translation.
        translators.qt = loadTranslator(QStringLiteral("qtbase_zh_CN"), qtFolder);
    }
    for (const std::unique_ptr<QTranslator>* fresh : {&translators.program, &translators.qt}) {
        if (*fresh) {
            QCoreApplication::installTranslator(fresh->get());
        }
    }
    translators.language = language;
}

UiLanguage currentUiLanguage() {
    return installed().language.value_or(UiLanguage::Chinese);
}
