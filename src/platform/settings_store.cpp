#include "platform/settings_store.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/rapidjson_config.h"
#include "platform/small_file.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

enum class Loaded { Ok, Missing, Damaged };

// A handful of numbers, a folder name and a short list or two: anything near this size is not a settings
// file of ours.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// A number or a text, as a setting or a record's member holds it.
std::optional<SettingsStore::Field> fieldOf(const rapidjson::Value& value) {
    if (value.IsUint()) {
        return static_cast<uint32_t>(value.GetUint());
    }
    if (value.IsString()) {
        return std::string(value.GetString(), value.GetStringLength());
    }
    return std::nullopt;
}

SettingsStore::Records recordsOf(const rapidjson::Value& list) {
    SettingsStore::Records records;
    for (const rapidjson::Value& item : list.GetArray()) {
        if (!item.IsObject()) {
            continue;
        }
        SettingsStore::Record& record = records.emplace_back();
        for (auto it = item.MemberBegin(); it != item.MemberEnd(); ++it) {
            if (std::optional<SettingsStore::Field> field = fieldOf(it->value)) {
                record[std::string(it->name.GetString(), it->name.GetStringLength())] = std::move(*field);
            }
        }
    }
    return records;
}

void writeField(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer, const SettingsStore::Field& field) {
    if (const auto* number = std::get_if<uint32_t>(&field)) {
        writer.Uint(*number);
    } else {
        const auto& text = std::get<std::string>(field);
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
}

Loaded load(const fs::path& file, std::map<std::string, SettingsStore::Value>& values) {
    const SmallFile read = readSmallFile(file, kMaxSettingsBytes);
    if (read.result == SmallFileRead::Missing) {
        return Loaded::Missing;
    }
    if (read.result != SmallFileRead::Ok) {
        return Loaded::Damaged;
    }
    rapidjson::Document doc;
    try {
        doc.Parse<rapidjson::kParseIterativeFlag>(read.content.data(), read.content.size());
    } catch (const json::Error&) {
        return Loaded::Damaged;
    }
    if (doc.HasParseError() || !doc.IsObject()) {
        return Loaded::Damaged;
    }
    // A value of a type no setting has (a negative or fractional number, an object) says nothing about
    // the others: it is left out alone, as if it were missing.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        std::string name(it->name.GetString(), it->name.GetStringLength());
        if (it->value.IsArray()) {
            values[name] = recordsOf(it->value);
        } else if (std::optional<SettingsStore::Field> field = fieldOf(it->value)) {
            std::visit([&](auto&& held) { values[name] = std::move(held); }, std::move(*field));
        }
    }
    return Loaded::Ok;
}

}  // namespace

fs::path SettingsStore::defaultPath() {
    return configHome() / "Tavrinel2" / "settings.json";
}

std::optional<SettingsStore> SettingsStore::openForRead(const fs::path& file) {
    SettingsStore store(file);
    if (load(file, store.values_) != Loaded::Ok) {
        return std::nullopt;
    }
    return store;
}

std::optional<SettingsStore> SettingsStore::createOrOpen(const fs::path& file) {
    SettingsStore store(file);
    switch (load(file, store.values_)) {
        case Loaded::Ok:
            break;
        case Loaded::Missing:
            store.values_.clear();
            break;
        case Loaded::Damaged: {
            store.values_.clear();
            // += extends the file name itself, giving settings.json.damaged in the same folder; /=
            // would add a path level.
            fs::path aside = file;
            aside += ".damaged";
            std::error_code ec;
            fs::rename(file, aside, ec);
            std::fprintf(stderr, "settings: %s could not be read; kept as %s\n", file.c_str(), aside.c_str());
            break;
        }
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec || !fs::is_directory(file.parent_path(), ec)) {
        return std::nullopt;
    }
    // A file that is already there is not rewritten. When there is none, the empty store is
    // written at once, so a place that cannot be written fails here and not at the first setting.
    if (!fs::exists(file, ec) && !store.save()) {
        return std::nullopt;
    }
    store.writable_ = true;
    return store;
}

std::optional<uint32_t> SettingsStore::readNumber(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !std::holds_alternative<uint32_t>(it->second)) {
        return std::nullopt;
    }
    return std::get<uint32_t>(it->second);
}

std::optional<std::string> SettingsStore::readText(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::string>(it->second);
}

std::optional<SettingsStore::Records> SettingsStore::readRecords(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !std::holds_alternative<Records>(it->second)) {
        return std::nullopt;
    }
    return std::get<Records>(it->second);
}

bool SettingsStore::writeNumber(const std::string& name, uint32_t value) {
    return write(name, value);
}

bool SettingsStore::writeText(const std::string& name, const std::string& value) {
    return write(name, value);
}

bool SettingsStore::writeRecords(const std::string& name, const Records& value) {
    return write(name, value);
}

bool SettingsStore::write(const std::string& name, Value value) {
    if (!writable_) {
        return false;
    }
    // The map changes before the save, so after a failed save the new value stays readable and
    // goes out with the next successful one.
    values_[name] = std::move(value);
    return save();
}

bool SettingsStore::save() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : values_) {
        writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        if (const auto* number = std::get_if<uint32_t>(&value)) {
            writer.Uint(*number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            writer.String(text->data(), static_cast<rapidjson::SizeType>(text->size()));
        } else {
            writer.StartArray();
            for (const Record& record : std::get<Records>(value)) {
                writer.StartObject();
                for (const auto& [member, field] : record) {
                    writer.Key(member.data(), static_cast<rapidjson::SizeType>(member.size()));
                    writeField(writer, field);
                }
                writer.EndObject();
            }
            writer.EndArray();
        }
    }
    writer.EndObject();
    return writeFileAtomically(file_, std::string_view(buffer.GetString(), buffer.GetSize()));
}
