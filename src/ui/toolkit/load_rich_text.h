#pragma once

#include <filesystem>

class CRichEditUI;

// Appends a document to a rich edit, at the end of what it shows. The file name decides the form by
// its last four characters, exactly: ".txt" is read as UTF-8 plain text, ".rtf" as RTF; any other
// ending (".RTF" included) opens the file and adds nothing. A relative name is taken from the working
// directory. False, with the control untouched, when the file cannot be opened as a regular file.
bool LoadRichText(CRichEditUI* edit, const std::filesystem::path& fileName);
