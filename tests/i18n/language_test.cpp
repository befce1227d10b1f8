/*
 * Checks how the interface language is chosen, stored as a key and put in force. Resolving and
 * parsing are tested on plain values; installing changes state of the whole process, the
 * translation and the default QLocale, so that test reads both back after each switch.
 */
#include "i18n/language.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Language, FollowingTheSystemOnlyAChineseLocaleGivesChinese) {
    struct Case {
        const char* locale;
        LanguageChoice choice;
        UiLanguage expected;
    };
    // The last two rows pair an explicit choice with a locale of the other language: the choice
    // wins and the locale is not consulted.
    const std::vector<Case> cases = {
        {"zh_CN", LanguageChoice::FollowSystem, UiLanguage::Chinese},
        {"zh_TW", LanguageChoice::FollowSystem, UiLanguage::Chinese},
        {"zh_HK", LanguageChoice::FollowSystem, UiLanguage::Chinese},
        {"en_US", LanguageChoice::FollowSystem, UiLanguage::English},
        {"de_DE", LanguageChoice::FollowSystem, UiLanguage::English},
        {"ja_JP", LanguageChoice::FollowSystem, UiLanguage::English},
        {"C", LanguageChoice::FollowSystem, UiLanguage::English},
        {"en_US", LanguageChoice::Chinese, UiLanguage::Chinese},
        {"zh_CN", LanguageChoice::English, UiLanguage::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveLanguage(c.choice, QLocale(QString::fromUtf8(c.locale))), c.expected) << c.locale;
    }
}

TEST(Language, ChoicesKeepTheirKeysAndUnknownKeysAreRefused) {
    for (LanguageChoice choice :
         {LanguageChoice::FollowSystem, LanguageChoice::Chinese, LanguageChoice::English}) {
        EXPECT_EQ(parseLanguageChoice(languageChoiceKey(choice)), choice);
    }
    // Keys must match exactly: other case, a locale's name or a trailing space yields no choice
    // rather than a nearest guess.
    for (const char* key : {"", "EN", "zh_CN", "english", "system "}) {
        EXPECT_FALSE(parseLanguageChoice(key)) << key;
    }
}

// English: its plurals by the number, its locale; back in Chinese, the texts as they are written.
TEST(Language, PuttingALanguageInForceTranslatesWithItsPluralsAndLocale) {
    // QCoreApplication keeps referring to argc and argv for as long as it exists, so they are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "language_test";
    static char* argv[] = {name, nullptr};
    // Translators are the application's.
    static QCoreApplication application(argc, argv);
    // The Chinese text is itself the lookup key; translate puts its last argument in place of %n
    // and picks the plural form by it.
    const char* files = "共计：%n 个文件";
    InstallUiLanguage(UiLanguage::English);
    EXPECT_EQ(currentUiLanguage(), UiLanguage::English);
    EXPECT_EQ(QCoreApplication::translate("OrderFiles", files, nullptr, 1), "Total: 1 file");
    EXPECT_EQ(QCoreApplication::translate("OrderFiles", files, nullptr, 3), "Total: 3 files");
    // A default-constructed QLocale is the application's default, so this shows that installing a
    // language replaced it.
    EXPECT_EQ(QLocale().toString(12345), "12,345");
    EXPECT_EQ(QLocale().language(), QLocale::English);
    InstallUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(currentUiLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(QCoreApplication::translate("OrderFiles", files, nullptr, 3), "共计：3 个文件");
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

// The translation is built into the program: nothing is looked for beside it.
TEST(Language, TheEnglishTranslationIsAmongTheProgramsResources) {
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/tavrinel2_en.qm")));
}

}  // namespace
