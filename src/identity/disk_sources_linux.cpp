/*
 * Reads drive identities from sysfs for three kinds of source: ATA identify data, NVMe controllers
 * and the remaining drives. Each reader walks the same list from driveNames, so all three report
 * drives in the same order. ATA needs an extra step, in which the drive's resolved path is turned
 * into the names its identify data may be published under. A drive that cannot be read is left
 * out, so a position in a result is not a drive number.
 */
#include "identity/disk_sources_linux.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>
#include <string_view>
#include <utility>

namespace identity {

namespace {

constexpr std::array<std::string_view, 6> kNotDrives = {"loop", "ram", "zram", "dm-", "md", "sr"};

bool isNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "host:channel:id:lun" as its four numbers.
std::optional<std::array<std::string, 4>> scsiAddress(std::string_view name) {
    std::array<std::string, 4> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto colon = name.find(':');
        const auto part = name.substr(0, colon);
        // A colon must follow each of the first three parts and none may follow the fourth, so
        // "0:0:0" and "0:0:0:0:0" both fail.
        if (!isNumber(part) || (colon == std::string_view::npos) != (i == parts.size() - 1))
            return std::nullopt;
        parts[i] = std::string(part);
        name.remove_prefix(colon == std::string_view::npos ? name.size() : colon + 1);
    }
    return parts;
}

// libata names a device after its port and the disk's SCSI address: "dev<port>.<device>" on a plain port,
// "dev<port>.<link>.0" behind a port multiplier (where the SCSI channel is the link).
std::vector<std::string> ataDeviceNames(const std::filesystem::path& resolved) {
    std::optional<std::string> port;
    for (const auto& component : resolved) {
        const std::string name = component.string();
        if (!port) {
            // isNumber refuses an empty text, so a component named just "ata" is not taken for a
            // port.
            if (name.starts_with("ata") && isNumber(std::string_view(name).substr(3)))
                port = name.substr(3);
            continue;
        }
        if (const auto address = scsiAddress(name)) {
            const auto& [host, channel, id, lun] = *address;
            // For port ata3 and address 2:0:1:0 the candidates are "dev3.0.0" and "dev3.1". Both
            // forms are returned, and identifyOf takes the first one it can read.
            return {"dev" + *port + "." + channel + ".0", "dev" + *port + "." + id};
        }
    }
    return {};
}

std::optional<IdentifyBlock> identifyOf(const PublicFiles& files, const std::string& drive) {
    const auto resolved = files.resolve("sys/block/" + drive);
    if (!resolved)
        return std::nullopt;
    for (const auto& device : ataDeviceNames(*resolved)) {
        // The first readable name settles the result: if its text does not parse, the next name is
        // not tried.
        if (const auto text = files.read("sys/class/ata_device/" + device + "/id"))
            return parseIdentifyText(*text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<IdentifyBlock> parseIdentifyText(const std::string& text) {
    IdentifyBlock block{};
    std::istringstream in(text);
    std::string word;
    size_t count = 0;
    while (in >> word) {
        uint16_t value = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
        // The count test has to come before the store below, so that a 257th word rejects the text
        // instead of writing past the block.
        if (ec != std::errc() || end != word.data() + word.size() || count == block.size())
            return std::nullopt;
        block[count++] = value;
    }
    if (count != block.size())
        return std::nullopt;
    return block;
}

std::optional<std::string> serialFromPage80(const std::string& page) {
    if (page.size() < 4 || static_cast<uint8_t>(page[1]) != 0x80)
        return std::nullopt;
    // The length is stored high byte first: bytes 0x00 and 0x14 give 20. The casts to uint8_t keep
    // a byte above 0x7F from being sign-extended.
    const size_t length =
        (static_cast<size_t>(static_cast<uint8_t>(page[2])) << 8) | static_cast<uint8_t>(page[3]);
    // substr shortens the length to what the page holds, so a cut-off page gives a shorter serial.
    // A length of 0 gives an empty text, which is still a value and not nullopt.
    return page.substr(4, length);
}

std::vector<std::string> driveNames(const PublicFiles& files) {
    std::vector<std::pair<std::filesystem::path, std::string>> drives;
    for (const auto& name : files.list("sys/block")) {
        const bool skipped = std::any_of(kNotDrives.begin(), kNotDrives.end(),
                                         [&](std::string_view prefix) { return name.starts_with(prefix); });
        if (skipped)
            continue;
        if (auto resolved = files.resolve("sys/block/" + name))
            drives.emplace_back(std::move(*resolved), name);
    }
    // Pairs compare by path first and by name only on a tie. Paths compare component by component
    // as text, so "host10" comes before "host2".
    std::sort(drives.begin(), drives.end());
    std::vector<std::string> names;
    for (auto& drive : drives)
        names.push_back(std::move(drive.second));
    return names;
}

std::vector<IdentifyBlock> readAtaIdentifyBlocks(const PublicFiles& files) {
    std::vector<IdentifyBlock> blocks;
    for (const auto& drive : driveNames(files)) {
        if (auto block = identifyOf(files, drive))
            blocks.push_back(*block);
    }
    return blocks;
}

std::vector<DriveIdentityFields> readNvmeControllers(const PublicFiles& files) {
    std::vector<DriveIdentityFields> controllers;
    for (const auto& drive : driveNames(files)) {
        if (!drive.starts_with("nvme"))
            continue;
        auto model = files.readLine("sys/block/" + drive + "/device/model");
        if (!model)
            continue;
        auto serial = files.readLine("sys/block/" + drive + "/device/serial");
        // A missing serial keeps the controller in the list with an empty one, while a missing
        // model drops it. With a non-empty model it still counts as answering in diskIdentity.
        controllers.push_back({serial.value_or(""), std::move(*model)});
    }
    return controllers;
}

std::vector<DriveText> readOtherDrives(const PublicFiles& files) {
    std::vector<DriveText> drives;
    for (const auto& drive : driveNames(files)) {
        // Only NVMe drives are left out here, so an ATA drive with a readable serial can appear in
        // this list as well as among the identify blocks.
        if (drive.starts_with("nvme"))
            continue;
        const std::string base = "sys/block/" + drive;
        std::optional<std::string> serial;
        if (const auto page = files.read(base + "/device/vpd_pg80"))
            serial = serialFromPage80(*page);
        // The attribute is the fallback for a page that is absent, too short or not page 0x80.
        if (!serial)
            serial = files.readLine(base + "/serial");
        if (!serial)
            continue;
        drives.push_back({std::move(*serial), files.readLine(base + "/device/model").value_or("")});
    }
    return drives;
}

}  // namespace identity
