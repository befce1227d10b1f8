#pragma once

#include "platform/user_texts.h"

#include <string>

// The texts of the layers below the windows in the language the windows speak (i18n/language.h): in
// Chinese as they are written, in English from the program's translation and with the English locale's
// numbers ("1,234.50").
const UserTexts& translatedTexts();

// A time written "2026-01-02 03:04:05" (the download list's, the store's orders'), as the language writes
// it: unchanged in Chinese, "Jan 2, 2026 3:04 AM" in English. Any other text is shown as it is.
std::string ShownDateTime(const std::string& written);
