#pragma once

#include "i18n/language.h"

#include <filesystem>

class CRichEditUI;

// The file of a document the package ships beside the program ("Help.rtf", "Agreement.rtf") in the
// language: the English one is named "Help.en.rtf". Where the English one is missing (a copy installed
// before it came), the Chinese one.
std::filesystem::path documentFor(const std::filesystem::path& name, UiLanguage language);

// Shows the document in the language in force in `edit`, in place of what it showed; false when its
// file cannot be read.
bool ShowDocument(CRichEditUI* edit, const std::filesystem::path& name);
