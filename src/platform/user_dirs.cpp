#include "platform/user_dirs.h"

#include <string>

namespace fs = std::filesystem;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters that end an unquoted word or make it more than a value for the shell.
bool isShellOperator(char c) {
    return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')';
}

// The length of $HOME or ${HOME} at the start of `text`; 0 for anything else ($HOMEDIR, $USER, ...).
std::size_t homeExpansion(std::string_view text) {
    if (text.starts_with("${HOME}")) {
        return 7;
    }
    if (text.starts_with("$HOME") && (text.size() == 5 || !isNameChar(text[5]))) {
        return 5;
    }
    return 0;
}

struct Value {
    bool underHome = false;  // it began with $HOME, which is not in `rest`
    std::string rest;
};

// The word at the start of `text` with its quotes and escapes taken away, as the shell assigns it, and
// nothing after it but blanks and a comment; nothing when only a shell could tell what it comes to.
std::optional<Value> readValue(std::string_view text) {
    Value value;
    char quote = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' || c == '`') {
            return std::nullopt;
        }
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                value.rest += c;
            }
            continue;
        }
        if (quote == 0 && isBlank(c)) {
            break;
        }
        if (quote == 0 && (isShellOperator(c) || (c == '~' && i == 0))) {
            return std::nullopt;
        }
        if (c == '"') {
            quote = quote == 0 ? '"' : 0;
        } else if (quote == 0 && c == '\'') {
            quote = '\'';
        } else if (c == '\\') {
            if (i + 1 >= text.size()) {
                return std::nullopt;  // a line continued on the next
            }
            const char next = text[++i];
            // Inside double quotes a backslash escapes only these; before anything else it stays.
            if (quote == '"' && next != '"' && next != '\\' && next != '$' && next != '`') {
                value.rest += '\\';
            }
            value.rest += next;
        } else if (c == '$') {
            const std::size_t length = homeExpansion(text.substr(i));
            if (length == 0 || value.underHome || !value.rest.empty()) {
                return std::nullopt;
            }
            value.underHome = true;
            i += length - 1;
        } else {
            value.rest += c;
        }
    }
    if (quote != 0) {
        return std::nullopt;
    }
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] != '#') {
        return std::nullopt;  // a second word: the assignment would be for that command alone
    }
    return value;
}

// The folder `value` names; nothing for one that is neither under $HOME nor absolute.
std::optional<fs::path> folderOf(const Value& value, const fs::path& home) {
    std::string folder = value.underHome ? home.string() + value.rest : value.rest;
    if (folder.empty()) {
        return fs::path();
    }
    if (folder.front() != '/') {
        return std::nullopt;
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return fs::path(folder);
}

}  // namespace

std::optional<fs::path> userDirFromText(std::string_view text, std::string_view name, const fs::path& home) {
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::optional<fs::path> named;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.starts_with("export") && line.size() > 6 && isBlank(line[6])) {
            line.remove_prefix(6);
            while (!line.empty() && isBlank(line.front())) {
                line.remove_prefix(1);
            }
        }
        if (!line.starts_with(key)) {
            continue;
        }
        if (const std::optional<Value> value = readValue(line.substr(key.size()))) {
            if (std::optional<fs::path> folder = folderOf(*value, home)) {
                named = std::move(folder);
            }
        }
    }
    return named;
}
