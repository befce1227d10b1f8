#include "ui/translated_texts.h"

#include "i18n/language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace {

class TranslatedTexts : public UserTexts {
public:
    std::string say(const char* context, const char* text,
                    std::initializer_list<std::string_view> args) const override {
        if (currentUiLanguage() == UiLanguage::Chinese) {
            return UserTexts::say(context, text, args);
        }
        return FillIn(QCoreApplication::translate(context, text).toStdString(), args);
    }

    std::string count(const char* context, const char* text, int count) const override {
        if (currentUiLanguage() == UiLanguage::Chinese) {
            return UserTexts::count(context, text, count);
        }
        return QCoreApplication::translate(context, text, nullptr, count).toStdString();
    }

    std::string decimal(double value) const override {
        if (currentUiLanguage() == UiLanguage::Chinese) {
            return UserTexts::decimal(value);
        }
        return localeFor(UiLanguage::English).toString(value, 'f', 2).toStdString();
    }

    std::string whole(std::int64_t value) const override {
        if (currentUiLanguage() == UiLanguage::Chinese) {
            return UserTexts::whole(value);
        }
        return localeFor(UiLanguage::English).toString(static_cast<qlonglong>(value)).toStdString();
    }
};

}  // namespace

const UserTexts& translatedTexts() {
    static const TranslatedTexts texts;
    return texts;
}

std::string ShownDateTime(const std::string& written) {
    const UiLanguage language = currentUiLanguage();
    if (language == UiLanguage::Chinese) {
        return written;
    }
    const QDateTime time =
        QDateTime::fromString(QString::fromStdString(written), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) {
        return written;
    }
    return localeFor(language).toString(time, QStringLiteral("MMM d, yyyy h:mm AP")).toStdString();
}
