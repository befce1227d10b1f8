#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// A text the user sees, in the language the windows speak now (UTF-8). `source` is the Chinese it is
// written in, `context` the window or layout it belongs to; with `n` of 0 or more, "%n" stands for n
// and the English takes the plural form n asks for. lupdate reads these calls as it reads
// QCoreApplication::translate (the translation target names this function to it).
std::string UiText(const char* context, const char* source, const char* disambiguation = nullptr, int n = -1);

// `text` with %1 to %9 replaced by `arguments`, each once: a name that holds "%2" stays as it is.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> arguments);
