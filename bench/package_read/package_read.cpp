// Reading "Skin.zip" from the package of a 20 MB executable (Locate, LoadIndex, ReadEntry) against
// one plain read of the same bytes from the same file, both from the page cache, taking turns (a
// few package reads, a few plain reads, PAIRS times).
//
//   build/bench/package_read/package_read [--pairs N (400)]
//
// Last line: package_read ratio=X ratio_iqr=Q1..Q3, the median over the pairs of package time / plain
// read time.
#include "package/CResReader.h"
#include "package_writer.h"
#include "support/pair_stats.h"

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

}  // namespace

int main(int argc, char** argv) {
    int pairs = 400;
    if (argc == 3 && std::string(argv[1]) == "--pairs") {
        pairs = std::max(2, std::atoi(argv[2]));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: package_read [--pairs N]\n");
        return 2;
    }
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
    // On tmpfs where there is one: a file on disk may be written back or dropped from the page cache
    // while the turns run, and the figures would then measure the disk.
    std::string pattern =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/package_read-XXXXXX" : "/tmp/package_read-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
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

    bool intact = true;
    const auto viaPackage = [&] {
        CResReader reader(file);
        reader.LoadIndex(reader.Locate());
        Bytes fromPackage;
        intact = reader.ReadEntry("Skin.zip", fromPackage) && fromPackage == skin && intact;
    };
    const auto viaPlainRead = [&] {
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        Bytes fromFile(skin.size());
        const ssize_t n = ::pread(in, fromFile.data(), fromFile.size(), static_cast<off_t>(code.size()));
        ::close(in);
        intact = n == static_cast<ssize_t>(skin.size()) && intact;
    };
    // Milliseconds a read, over a few reads in a row: one read is short enough for a single page fault
    // storm or preemption to decide it.
    const auto timed = [](const auto& read) {
        constexpr int kReads = 3;
        const auto started = Clock::now();
        for (int i = 0; i < kReads; ++i) {
            read();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count() / kReads;
    };
    // Warms the page cache and the allocator for both sides.
    viaPackage();
    viaPlainRead();
    std::vector<double> packaged;
    std::vector<double> plain;
    for (int pair = 0; pair < pairs; ++pair) {
        // Each side goes first in every other pair, so that neither always finds what the other left.
        if (pair % 2 == 0) {
            packaged.push_back(timed(viaPackage));
            plain.push_back(timed(viaPlainRead));
        } else {
            plain.push_back(timed(viaPlainRead));
            packaged.push_back(timed(viaPackage));
        }
    }
    if (!intact) {
        std::fprintf(stderr, "package_read: the entry did not read back\n");
        std::filesystem::remove(file);
        return 1;
    }
    std::filesystem::remove(file);

    const double packagedMs = bench::median(packaged);
    const double plainMs = bench::median(plain);
    const bench::Spread ratio = bench::spreadOf(bench::pairRatios(packaged, plain));
    std::printf("file: %.1f MiB, entry: %.1f MiB, pairs: %zu\n", fileSize / double(kMiB),
                skin.size() / double(kMiB), packaged.size());
    std::printf("Locate + LoadIndex + ReadEntry: %.3f ms (median)\n", packagedMs);
    std::printf("plain read of the same bytes:   %.3f ms (median)\n", plainMs);
    std::printf("package / plain, pair by pair: %s\n", bench::describe(ratio).c_str());
    std::printf("package_read %s pairs=%zu\n", bench::keyValues("ratio", ratio).c_str(), packaged.size());
    return 0;
}
