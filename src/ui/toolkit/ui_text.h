#pragma once

// FillIn, which puts names and numbers into a translated text.
#include "platform/user_texts.h"

#include <string>

// A text the user sees, in the language the windows speak now (UTF-8). `source` is the Chinese it is
// written in, `context` the window or layout it belongs to; with `n` of 0 or more, "%n" stands for n
// and the English takes the plural form n asks for. lupdate reads these calls as it reads
// QCoreApplication::translate (the translation target names this function to it).
std::string UiText(const char* context, const char* source, const char* disambiguation = nullptr, int n = -1);
