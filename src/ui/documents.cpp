/*
 * Picks the file of a document by language and loads it into a rich edit control.
 */
#include "ui/documents.h"

#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/load_rich_text.h"

#include <system_error>

std::filesystem::path documentFor(const std::filesystem::path& name, UiLanguage language) {
    if (language == UiLanguage::Chinese) {
        return name;
    }
    std::filesystem::path english = name;
    english.replace_extension(".en" + name.extension().string());
    std::error_code error;
    // With the error code nothing is thrown, and a file that cannot be examined counts as missing.
    return std::filesystem::is_regular_file(english, error) ? english : name;
}

bool ShowDocument(CRichEditUI* edit, const std::filesystem::path& name) {
    if (edit != nullptr) {
        edit->SetText("");
    }
    return LoadRichText(edit, documentFor(name, currentUiLanguage()));
}
