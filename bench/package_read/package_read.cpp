// Reading "Skin.zip" from the package of a 20 MB executable (Locate, LoadIndex, ReadEntry) against
// one plain read of the same bytes from the same file, both from the page cache, in the same run.
// Last line: package_read ratio=<package time / plain read time>.
#include "package/CResReader.h"
#include "package_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(engine());
    }
    return out;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    constexpr std::size_t kMiB = 1024 * 1024;
    // The program's own code and data, then the package: a skin of images (incompressible), the engine.
    const Bytes code = randomBytes(10 * kMiB, 1);
    const Bytes skin = randomBytes(7 * kMiB, 2);
    const Bytes setup = randomBytes(3 * kMiB, 3);
    const auto package = respack::buildPackage(
        {{"Skin.zip", skin}, {"Files.json", Bytes{'{', '}'}}, {"Setup.zip", setup}}, code.size());
    if (!package) {
        return 1;
    }
    char pattern[] = "/tmp/package_read-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        return 1;
    }
    ::close(fd);
    const std::filesystem::path file = pattern;
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
        out.write(reinterpret_cast<const char*>(package->data()),
                  static_cast<std::streamsize>(package->size()));
    }
    const auto fileSize = std::filesystem::file_size(file);

    std::vector<double> packaged;
    std::vector<double> plain;
    std::size_t checked = 0;
    for (int round = 0; round < 41; ++round) {
        const auto t0 = Clock::now();
        CResReader reader(file);
        reader.LoadIndex(reader.Locate());
        Bytes fromPackage;
        const bool ok = reader.ReadEntry("Skin.zip", fromPackage);
        const auto t1 = Clock::now();

        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        Bytes fromFile(skin.size());
        const ssize_t n = ::pread(in, fromFile.data(), fromFile.size(), static_cast<off_t>(code.size()));
        ::close(in);
        const auto t2 = Clock::now();

        if (!ok || fromPackage != skin || n != static_cast<ssize_t>(skin.size())) {
            std::fprintf(stderr, "package_read: the entry did not read back\n");
            std::filesystem::remove(file);
            return 1;
        }
        checked += fromFile.size();
        // The first round warms the page cache and the allocator.
        if (round > 0) {
            packaged.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            plain.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    }
    std::filesystem::remove(file);

    const double packagedMs = median(packaged);
    const double plainMs = median(plain);
    std::printf("file: %.1f MiB, entry: %.1f MiB, rounds: %zu\n", fileSize / double(kMiB),
                skin.size() / double(kMiB), packaged.size());
    std::printf("Locate + LoadIndex + ReadEntry: %.3f ms (median)\n", packagedMs);
    std::printf("plain read of the same bytes:   %.3f ms (median)\n", plainMs);
    std::printf("package_read ratio=%.2f\n", packagedMs / plainMs);
    return checked > 0 ? 0 : 1;
}
