// The component bootstrap over a package's "Files.json" and "Setup.zip", installing into a folder of
// its own. The input is Files.json, a line "--Setup.zip--", then the archive's bytes.
//
// The installation folder holds a link to a folder beside it before every run, and the run must leave
// everything outside the installation folder as it was: a crafted name or archive that writes through
// the link, or anywhere else, stops the fuzzer.
#include "fuzz_input.h"
#include "package/CResReader.h"
#include "package_writer.h"
#include "temp_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "\n--Setup.zip--\n";

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Every path below `root` with its size; links are listed, not followed.
std::vector<std::pair<std::string, std::uintmax_t>> listing(const fs::path& root) {
    std::vector<std::pair<std::string, std::uintmax_t>> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::error_code ec;
        const std::uintmax_t size = it->is_regular_file(ec) && !it->is_symlink(ec) ? it->file_size(ec) : 0;
        out.emplace_back(it->path().lexically_relative(root).string(), size);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TempFolder folder;
    const fs::path package = folder.path() / "Tavrinel2";
    const fs::path install = folder.path() / "install";
    const fs::path outside = folder.path() / "outside";

    const auto [filesJson, setupZip] = fuzz_input::splitAt(fuzz_input::textOf(data, size), kSeparator);
    const std::optional<std::vector<std::uint8_t>> packed =
        respack::buildPackage({{"Files.json", bytesOf(filesJson)}, {"Setup.zip", bytesOf(setupZip)}}, 0);
    if (!packed) {
        return 0;
    }
    writeWholeFile(package, packed->data(), packed->size());

    fs::remove_all(install);
    fs::remove_all(outside);
    fs::create_directories(install);
    fs::create_directories(outside / "kept");
    writeWholeFile(outside / "kept" / "file", "kept", 4);
    fs::create_directory_symlink("../outside", install / "link");
    const auto before = listing(outside);

    CResReader reader(package);
    const std::int64_t offset = reader.Locate();
    if (offset == 0 || !reader.LoadIndex(offset)) {
        std::abort();  // the package was written by respack itself
    }
    BootstrapContext context;
    context.channel = "main";
    context.fix = true;  // the installed copy: nothing is started
    context.installDir = install;
    context.runningExecutable = package;
    context.showError = [](std::string_view) {};
    context.launch = [](const fs::path&, const std::vector<std::string>&, const fs::path&) { return false; };
    context.endProcess = [](int) {};
    reader.Bootstrap(context);

    if (listing(outside) != before) {
        std::cerr << "the bootstrap wrote outside its installation folder" << std::endl;
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const fs::path name = entry.path().filename();
        if (name != "Tavrinel2" && name != "install" && name != "outside") {
            std::cerr << "the bootstrap created " << entry.path() << std::endl;
            std::abort();
        }
    }
    return 0;
}
