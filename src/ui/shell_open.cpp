#include "ui/shell_open.h"

#include "platform/shell.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> current = shellOpen;
    return current;
}

bool revealFile(const std::string& file) {
    return revealInFileManager(file);
}

std::function<bool(const std::string&)>& revealer() {
    static std::function<bool(const std::string&)> current = revealFile;
    return current;
}

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

}  // namespace

bool ShellOpen(const std::string& target) {
    return opener()(target);
}

void SetShellOpener(std::function<bool(const std::string&)> replacement) {
    opener() = replacement ? std::move(replacement) : std::function<bool(const std::string&)>(shellOpen);
}

bool ShellReveal(const std::string& file) {
    return revealer()(file);
}

void SetShellRevealer(std::function<bool(const std::string&)> replacement) {
    revealer() = replacement ? std::move(replacement) : std::function<bool(const std::string&)>(revealFile);
}

bool IsWebAddress(const std::string& target) {
    return startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://");
}
