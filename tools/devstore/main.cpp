#include "devstore/catalogue.h"
#include "devstore/data_folder.h"
#include "devstore/devstore_server.h"
#include "devstore/options.h"
#include "devstore/store_db.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#ifndef DEVSTORE_SEED_CATALOGUE
#error "DEVSTORE_SEED_CATALOGUE must be defined by the build"
#endif

namespace {

using namespace devstore;

void sayError(const std::string& text) {
    std::cerr << "devstore: " << text << std::endl;
}

int serve(const Options& options) {
    std::string error;
    auto catalogue = options.games > 0 ? generatedCatalogue(options.games, error)
                                       : loadCatalogue(options.catalogueFile, error);
    if (!catalogue) {
        sayError(error);
        return 1;
    }
    const DataFolder folder = dataFolderAt(options.dataDir);
    auto db = prepareDataFolder(folder, *catalogue, error, [](const std::string& text) {
        std::cerr << "devstore: " << text << std::endl;
    });
    if (!db) {
        sayError(error);
        return 1;
    }

    // The signals are taken by one thread with sigwait; every other thread, httplib's included, inherits
    // the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ServerSettings settings;
    settings.address = options.address;
    settings.port = options.port;
    settings.filesBytesPerSecond = options.filesRateKb * 1024;
    settings.fileTokenSeconds = options.filesTokenTtl;
    settings.log = [](const std::string& line) { std::cerr << line << std::endl; };
    auto server = DevstoreServer::create(folder, std::move(*catalogue), std::move(db), settings, error);
    if (!server) {
        sayError(error);
        return 1;
    }

    const std::string ca = folder.certificates.caCert.string();
    std::cout << "devstore: serving " << server->baseUrl() << " (data in " << folder.dir.string() << ")\n"
              << "CA file: " << ca << "\n"
              << "Point the client at this store with:\n"
              << "export TAVRINEL_STORE_HOST=" << server->hostPort() << "\n"
              << "export TAVRINEL_FILES_HOST=" << server->hostPort() << "\n"
              << "export TAVRINEL_CA_FILE=" << ca << std::endl;

    std::thread stopper([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        while (!server->isRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        server->stop();
    });
    server->run();
    // run() only returns after a stop or a failure; wake the stopper in the second case.
    kill(getpid(), SIGTERM);
    stopper.join();
    return 0;
}

// The database of a store made earlier, beside a running one or not; nothing (and said why) without one.
std::unique_ptr<StoreDb> openStoreDb(const Options& options) {
    const DataFolder folder = dataFolderAt(options.dataDir);
    std::error_code ec;
    if (!std::filesystem::exists(folder.database, ec)) {
        sayError("no store in " + folder.dir.string() + " (start devstore once to make it)");
        return nullptr;
    }
    std::string error;
    auto db = StoreDb::open(folder.database, error);
    if (!db) {
        sayError(error);
    }
    return db;
}

int pay(const Options& options) {
    auto db = openStoreDb(options);
    if (!db) {
        return 1;
    }
    switch (db->markPaid(options.order)) {
        case PayOutcome::Paid:
            std::cout << "order " << options.order << " is paid" << std::endl;
            return 0;
        case PayOutcome::AlreadyPaid:
            std::cout << "order " << options.order << " was paid already" << std::endl;
            return 0;
        case PayOutcome::UnknownOrder:
            sayError("no order " + options.order);
            return 1;
        case PayOutcome::Failed:
            break;
    }
    sayError("cannot mark order " + options.order + " paid");
    return 1;
}

int setListed(const Options& options, bool listed) {
    auto db = openStoreDb(options);
    if (!db) {
        return 1;
    }
    if (!db->setFileListed(options.file, listed)) {
        sayError("cannot change the listing of " + options.file);
        return 1;
    }
    std::cout << options.file
              << (listed ? " is listed in order files again" : " is no longer listed in order files")
              << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        parseOptions(std::vector<std::string>(argv + 1, argv + argc), DEVSTORE_SEED_CATALOGUE, error);
    if (!options) {
        sayError(error);
        std::cerr << usage();
        return 2;
    }
    switch (options->command) {
        case Options::Command::Help:
            std::cout << usage();
            return 0;
        case Options::Command::Pay:
            return pay(*options);
        case Options::Command::Withdraw:
            return setListed(*options, false);
        case Options::Command::Relist:
            return setListed(*options, true);
        case Options::Command::Serve:
            break;
    }
    return serve(*options);
}
