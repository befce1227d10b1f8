// The catalogue_scale benchmark's driver: starts the installed client over a store of SMALL games and
// over one of LARGE games in turns, PAIRS times (each first in every other pair), with
// TAVRINEL_CATALOGUE_PROBE, and compares the times from the first paint until the whole catalogue is
// usable. A fill that grows linearly gives LARGE / SMALL; one that grows with the square, its square.
//
//   catalogue_scale_driver CLIENT [--pairs N (25)] [--small N (1000)] [--large N (10000)]
//
// Last line: "catalogue_scale ratio=X ratio_iqr=Q1..Q3 small_ms=A large_ms=B small=S large=L pairs=N":
// X the median over the pairs of the large catalogue's time over the small one's, A and B the medians.
#include "support/client_runs.h"
#include "support/pair_stats.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int pairs = 25;
    int small = 1000;
    int large = 10000;
    bool understood = argc >= 2;
    for (int i = 2; understood && i < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
        if (arg == "--pairs" && value >= 2) {
            pairs = value;
        } else if (arg == "--small" && value >= 1) {
            small = value;
        } else if (arg == "--large" && value >= 1) {
            large = value;
        } else {
            understood = false;
        }
    }
    if (!understood) {
        std::cerr << "usage: catalogue_scale_driver CLIENT [--pairs N] [--small N] [--large N]\n";
        return 2;
    }

    const bench::WorkFolder work;
    std::string error;
    const auto smallStore = bench::Store::start(work.path() / "small-store", small, error);
    const auto largeStore =
        smallStore ? bench::Store::start(work.path() / "large-store", large, error) : nullptr;
    if (!largeStore) {
        std::cerr << "catalogue_scale: devstore: " << error << "\n";
        return 1;
    }
    bench::InstalledClient installed =
        bench::installClient(argv[1], work.path() / "home", work.path(), *smallStore);
    const std::filesystem::path report = work.path() / "report.txt";
    const auto fill = [&](const bench::Store& store) -> double {
        bench::pointAt(installed, store);
        const auto run = bench::runWithReport(installed.executable, {"/fix"}, installed.folder, installed.env,
                                              "TAVRINEL_CATALOGUE_PROBE", report);
        return run ? run->number("fill_ms") : -1;
    };

    // The first start extracts the engine's files and writes the first-run settings; it is not counted.
    if (fill(*smallStore) < 0) {
        std::cerr << "catalogue_scale: the client did not report on its catalogue\n";
        return 1;
    }
    const std::string loadBefore = bench::loadAverage();
    std::vector<double> smallMs, largeMs;
    for (int i = 0; i < pairs; ++i) {
        double a = 0;
        double b = 0;
        // Each size goes first in every other pair, so that neither always starts on what the other left.
        if (i % 2 == 0) {
            a = fill(*smallStore);
            b = fill(*largeStore);
        } else {
            b = fill(*largeStore);
            a = fill(*smallStore);
        }
        if (a < 0 || b < 0) {
            std::cerr << "catalogue_scale: pair " << i + 1 << ": a catalogue never became usable\n";
            return 1;
        }
        smallMs.push_back(a);
        largeMs.push_back(b);
        std::printf("pair %d: %d games usable after %.0f ms, %d games after %.0f ms, ratio %.2f\n", i + 1,
                    small, a, large, b, b / a);
    }
    const bench::Spread ratio = bench::spreadOf(bench::pairRatios(largeMs, smallMs));
    std::printf("%d games: %s ms after the first paint\n", small,
                bench::describe(bench::spreadOf(smallMs), 0).c_str());
    std::printf("%d games: %s ms after the first paint\n", large,
                bench::describe(bench::spreadOf(largeMs), 0).c_str());
    std::printf("%d / %d games, pair by pair: %s (linear: %.0f)\n", large, small,
                bench::describe(ratio).c_str(), static_cast<double>(large) / small);
    std::printf("load average before and after the pairs: %s / %s\n", loadBefore.c_str(),
                bench::loadAverage().c_str());
    std::printf("catalogue_scale %s small_ms=%.0f large_ms=%.0f small=%d large=%d pairs=%d\n",
                bench::keyValues("ratio", ratio).c_str(), bench::median(smallMs), bench::median(largeMs),
                small, large, pairs);
    return 0;
}
