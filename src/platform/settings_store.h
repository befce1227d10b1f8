#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A small typed key-value store kept in one JSON file: 32-bit numbers, texts and lists of records (each
// record a few named numbers and texts). It stands where a desktop program on other systems keeps its
// per-user settings key.
//
// A missing, unreadable or damaged file opens for reading as "no key" (the first run); so does anything
// that is not a regular file, or a file far larger than settings ever are. Opening for writing over a
// damaged file first moves it aside, so nothing is lost without a trace. A value that is neither a
// 32-bit number, a text nor a list is left out alone; the others are kept. So is an item of a list that is
// no object, and a member of a record that is neither a number nor a text: what is left of the list and
// the record is kept for their reader to judge.
class SettingsStore {
public:
    using Field = std::variant<uint32_t, std::string>;
    using Record = std::map<std::string, Field>;
    using Records = std::vector<Record>;
    using Value = std::variant<uint32_t, std::string, Records>;

    // The settings of the current user: $XDG_CONFIG_HOME/Tavrinel2/settings.json (default ~/.config).
    static std::filesystem::path defaultPath();

    static std::optional<SettingsStore> openForRead(const std::filesystem::path& file);
    static std::optional<SettingsStore> createOrOpen(const std::filesystem::path& file);

    // Values of the other type, or missing, read as empty.
    std::optional<uint32_t> readNumber(const std::string& name) const;
    std::optional<std::string> readText(const std::string& name) const;
    std::optional<Records> readRecords(const std::string& name) const;

    // Each write replaces the file atomically; false when it could not be written.
    bool writeNumber(const std::string& name, uint32_t value);
    bool writeText(const std::string& name, const std::string& value);
    bool writeRecords(const std::string& name, const Records& value);

private:
    explicit SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}
    bool write(const std::string& name, Value value);
    bool save() const;

    std::filesystem::path file_;
    bool writable_ = false;
    std::map<std::string, Value> values_;
};
