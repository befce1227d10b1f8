// CResReader over a whole file: the input is the executable with its package appended.
#include "package/CResReader.h"
#include "temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TempFolder folder;
    const std::filesystem::path file = folder.path() / "Tavrinel2";
    writeWholeFile(file, data, size);

    CResReader reader(file);
    const std::int64_t offset = reader.Locate();
    if (offset == 0 || !reader.LoadIndex(offset)) {
        return 0;
    }
    std::vector<std::uint8_t> out;
    for (const package::PackageEntry& entry : std::vector(reader.entries)) {
        reader.ReadEntry(entry.nameText(), out);
    }
    return 0;
}
