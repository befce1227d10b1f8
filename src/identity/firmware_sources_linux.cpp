/*
 * Reads firmware and processor data that the kernel publishes as files. The SMBIOS table is
 * returned only when its entry point gives a version, because the table itself does not carry one.
 * The decoded strings and the processor text are separate reads, so each can succeed when the
 * others fail.
 */
#include "identity/firmware_sources_linux.h"

#include "identity/cpuinfo_text.h"

namespace identity {

std::optional<std::pair<uint8_t, uint8_t>> entryPointVersion(const std::string& entryPoint) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(entryPoint[i]); };
    // The two anchors put the version at different offsets: bytes 7 and 8 for "_SM3_", bytes 6 and
    // 7 for "_SM_". The size checks must run first because byte() indexes the text directly.
    if (entryPoint.size() > 8 && entryPoint.starts_with("_SM3_"))
        return std::pair{byte(7), byte(8)};
    if (entryPoint.size() > 7 && entryPoint.starts_with("_SM_"))
        return std::pair{byte(6), byte(7)};
    return std::nullopt;
}

std::optional<SmbiosTable> readSmbiosTable(const PublicFiles& files) {
    const auto entryPoint = files.read("sys/firmware/dmi/tables/smbios_entry_point");
    if (!entryPoint)
        return std::nullopt;
    const auto version = entryPointVersion(*entryPoint);
    if (!version)
        return std::nullopt;
    const auto table = files.read("sys/firmware/dmi/tables/DMI");
    if (!table || table->empty())
        return std::nullopt;
    return SmbiosTable{version->first, version->second, std::vector<uint8_t>(table->begin(), table->end())};
}

std::optional<DmiStrings> readDmiStrings(const PublicFiles& files) {
    if (!files.exists("sys/class/dmi/id"))
        return std::nullopt;
    return DmiStrings{
        files.readLine("sys/class/dmi/id/sys_vendor"),
        files.readLine("sys/class/dmi/id/product_name"),
        files.readLine("sys/class/dmi/id/board_name"),
        files.readLine("sys/class/dmi/id/board_serial"),
    };
}

std::optional<ProcessorText> readProcessorText(const PublicFiles& files) {
    const auto text = files.read("proc/cpuinfo");
    if (!text)
        return std::nullopt;
    return parseCpuinfo(*text);
}

}  // namespace identity
