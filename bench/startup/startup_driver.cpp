// The startup benchmark's driver. Installs the client in a temporary home and, against devstore on
// loopback:
// - first paint: starts the installed copy with "/fix" over a catalogue of GAMES games and the peer (a Qt
//   program with one empty window) in turns, PAIRS times (each side first in every other pair), each
//   measured from the start of its process to its first paint (both report it through
//   TAVRINEL_FIRST_PAINT and quit); the figure is the median over the pairs of the client's time over
//   the peer's;
// - a large catalogue: starts the client CATALOGUE_RUNS times over CATALOGUE_GAMES games with
//   TAVRINEL_CATALOGUE_PROBE: the time from the first paint until the whole catalogue is usable, the
//   longest the UI thread was busy meanwhile, and the resident memory then.
//
//   startup_driver CLIENT PEER [--pairs N (60)] [--games N (200)] [--catalogue-games N (10000)]
//                  [--catalogue-runs N (21)]
//
// Prints one line per run and, last, "startup ratio=X ratio_iqr=Q1..Q3 cpu_ratio=C rss_mb=Y pairs=N
// catalogue_games=N fill_ms=F stall_ms=S catalogue_rss_mb=R": medians over the runs, C of processor
// time, F, S and R of the large catalogue (F = -1 when it never became usable).
#include "support/client_runs.h"
#include "support/pair_stats.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Settings {
    int pairs = 60;
    int games = 200;
    int catalogueGames = 10000;
    int catalogueRuns = 21;
};

bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const int value = std::atoi(argv[++i]);
        if (arg == "--pairs" && value >= 2) {
            settings.pairs = value;
        } else if (arg == "--games" && value >= 1) {
            settings.games = value;
        } else if (arg == "--catalogue-games" && value >= 0) {
            settings.catalogueGames = value;
        } else if (arg == "--catalogue-runs" && value >= 1) {
            settings.catalogueRuns = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (argc < 3 || !parse(argc, argv, settings)) {
        std::cerr
            << "usage: startup_driver CLIENT PEER [--pairs N] [--games N] [--catalogue-games N (0: none)]"
               " [--catalogue-runs N]\n";
        return 2;
    }
    const fs::path client = fs::absolute(argv[1]);
    const fs::path peer = fs::absolute(argv[2]);

    const bench::WorkFolder work;
    std::string error;
    const auto store = bench::Store::start(work.path() / "store", settings.games, error);
    if (!store) {
        std::cerr << "startup: devstore: " << error << "\n";
        return 1;
    }
    bench::InstalledClient installed =
        bench::installClient(client, work.path() / "home", work.path(), *store);
    const fs::path report = work.path() / "report.txt";
    const auto firstPaint = [&](const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& dir) {
        return bench::runWithReport(program, args, dir, installed.env, "TAVRINEL_FIRST_PAINT", report);
    };

    // The first start extracts the engine's files and writes the first-run settings; it is not counted.
    if (!firstPaint(installed.executable, {"/fix"}, installed.folder)) {
        std::cerr << "startup: the client did not reach its first paint\n";
        return 1;
    }
    const std::string loadBefore = bench::loadAverage();
    std::vector<double> clientSeconds, peerSeconds, clientRss, clientCpu, peerCpu;
    for (int i = 0; i < settings.pairs; ++i) {
        // Each side goes first in every other pair, so that neither always starts on what the other left.
        std::optional<bench::Report> ours, theirs;
        if (i % 2 == 0) {
            ours = firstPaint(installed.executable, {"/fix"}, installed.folder);
            theirs = firstPaint(peer, {}, work.path());
        } else {
            theirs = firstPaint(peer, {}, work.path());
            ours = firstPaint(installed.executable, {"/fix"}, installed.folder);
        }
        if (!ours || !theirs) {
            std::cerr << "startup: pair " << i + 1 << " did not reach its first paint\n";
            return 1;
        }
        clientSeconds.push_back(ours->seconds);
        clientRss.push_back(ours->number("rss_kb") / 1024.0);
        peerSeconds.push_back(theirs->seconds);
        clientCpu.push_back(ours->cpuSeconds);
        peerCpu.push_back(theirs->cpuSeconds);
        std::printf("pair %d: client %.3f s (%.1f MiB), empty window %.3f s, ratio %.2f\n", i + 1,
                    ours->seconds, clientRss.back(), theirs->seconds, ours->seconds / theirs->seconds);
    }
    const bench::Spread ratio = bench::spreadOf(bench::pairRatios(clientSeconds, peerSeconds));
    std::printf("first paint with %d games: client %.3f s, empty window %.3f s (medians)\n", settings.games,
                bench::median(clientSeconds), bench::median(peerSeconds));
    std::printf("client / empty window, pair by pair: %s\n", bench::describe(ratio).c_str());
    // Processor time hardly depends on what else the machine runs, and so checks the wall-clock figure.
    const bench::Spread cpuRatio = bench::spreadOf(bench::pairRatios(clientCpu, peerCpu));
    std::printf("processor time, client / empty window, pair by pair: %s\n",
                bench::describe(cpuRatio).c_str());
    std::printf("load average before and after the pairs: %s / %s\n", loadBefore.c_str(),
                bench::loadAverage().c_str());

    std::string catalogueLine;
    if (settings.catalogueGames > 0) {
        const auto large = bench::Store::start(work.path() / "large-store", settings.catalogueGames, error);
        if (!large) {
            std::cerr << "startup: devstore: " << error << "\n";
            return 1;
        }
        bench::pointAt(installed, *large);
        std::vector<double> fill, stall, rss;
        for (int i = 0; i < settings.catalogueRuns; ++i) {
            const auto run = bench::runWithReport(installed.executable, {"/fix"}, installed.folder,
                                                  installed.env, "TAVRINEL_CATALOGUE_PROBE", report);
            if (!run) {
                std::cerr << "startup: the client did not report on its catalogue\n";
                return 1;
            }
            fill.push_back(run->number("fill_ms"));
            stall.push_back(run->number("max_stall_ms"));
            rss.push_back(run->number("rss_kb") / 1024.0);
            std::printf(
                "catalogue run %d: %d games usable %.0f ms after the first paint, longest stall %.0f ms,"
                " %.1f MiB\n",
                i + 1, settings.catalogueGames, fill.back(), stall.back(), rss.back());
        }
        std::printf("catalogue of %d games: usable after %s ms, longest stall %s ms, %s MiB\n",
                    settings.catalogueGames, bench::describe(bench::spreadOf(fill), 0).c_str(),
                    bench::describe(bench::spreadOf(stall), 0).c_str(),
                    bench::describe(bench::spreadOf(rss), 1).c_str());
        char text[200];
        std::snprintf(text, sizeof text,
                      " catalogue_games=%d fill_ms=%.0f stall_ms=%.0f catalogue_rss_mb=%.1f",
                      settings.catalogueGames, bench::median(fill), bench::median(stall), bench::median(rss));
        catalogueLine = text;
    }
    std::printf("startup %s cpu_ratio=%.2f rss_mb=%.1f pairs=%d%s\n",
                bench::keyValues("ratio", ratio).c_str(), cpuRatio.median, bench::median(clientRss),
                settings.pairs, catalogueLine.c_str());
    return 0;
}
