#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text the user reads for the translation tools, which take this name for QT_TRANSLATE_NOOP (the
// build tells them so); in the program it is the text as written. `context` names the group the text
// belongs to, and a translation is looked up by both.
#define TAV_TEXT(context, text) text
// The same for a text that says a count with %n, whose translation has a form for each kind of number.
#define TAV_COUNTED_TEXT(context, text) text

// The words and numbers the user reads, in the language the windows speak. The layers below the windows
// write their texts through one of these and know no translation: this one says every text as it is
// written (in Chinese) and writes numbers without grouping and with a decimal point, whatever the session's
// locale. The windows pass one that translates in its place.
class UserTexts {
public:
    virtual ~UserTexts() = default;
    // `text`, marked with TAV_TEXT(context, ...), with %1, %2 ... %9 replaced by `args` in turn.
    virtual std::string say(const char* context, const char* text,
                            std::initializer_list<std::string_view> args = {}) const;
    // `text`, marked with TAV_COUNTED_TEXT(context, ...), with %n replaced by `count`, in the form for it.
    virtual std::string count(const char* context, const char* text, int count) const;
    // A number with two decimals: "1234.50".
    virtual std::string decimal(double value) const;
    // A whole number: "1234".
    virtual std::string whole(std::int64_t value) const;
};

// The texts as they are written.
const UserTexts& writtenTexts();

// `text` with %1 ... %9 replaced by `args` in turn; a number without an argument, and what the arguments
// bring in, stay as they are.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args);
