#include "platform/mount_table.h"

#include "platform/small_file.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <utility>

namespace {

// Far above the mount table of a host full of containers.
constexpr std::size_t kMaxTableBytes = 64 * 1024 * 1024;

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes a blank, tab, line feed, backslash (and "#") in these fields as a backslash and three
// octal digits; a backslash of the name itself is one of them, so every such sequence is an escape.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            isOctal(text[i + 2]) && isOctal(text[i + 3])) {
            out +=
                static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Fields are parted by exactly one blank: an empty source ("mount -t tmpfs '' /x") is an empty field,
// not a reason to take the super options for the source.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? line.npos : end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

std::optional<MountEntry> entryOf(std::string_view line) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    // The optional fields end at the first lone "-"; three fields follow it.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    if (separator + 3 >= fields.size()) {
        return std::nullopt;
    }
    const std::optional<unsigned> id = number(fields[0]);
    const std::optional<unsigned> parentId = number(fields[1]);
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (!id || !parentId || colon == std::string_view::npos || !number(device.substr(0, colon)) ||
        !number(device.substr(colon + 1))) {
        return std::nullopt;
    }
    MountEntry entry;
    entry.id = *id;
    entry.parentId = *parentId;
    entry.device = device;
    entry.root = unescape(fields[3]);
    entry.mountPoint = unescape(fields[4]);
    entry.options = fields[5];
    entry.optionalFields.assign(fields.begin() + 6, fields.begin() + static_cast<std::ptrdiff_t>(separator));
    entry.type = unescape(fields[separator + 1]);
    entry.source = unescape(fields[separator + 2]);
    entry.superOptions = fields[separator + 3];
    return entry;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (std::optional<MountEntry> entry = entryOf(line)) {
            entries.push_back(std::move(*entry));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return entries;
}

std::vector<MountEntry> readMountInfo() {
    const SmallFile table = readSmallFile("/proc/self/mountinfo", kMaxTableBytes);
    return table.result == SmallFileRead::Ok ? parseMountInfo(table.content) : std::vector<MountEntry>{};
}
