#include "devstore/options.h"

#include "devstore/data_folder.h"
#include "devstore/devstore_server.h"
#include "devstore/form_fields.h"

namespace devstore {

std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    const std::filesystem::path& seedCatalogue, std::string& error) {
    Options options;
    options.port = kDefaultPort;
    options.dataDir = defaultDataDir();
    options.catalogueFile = seedCatalogue;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "-h" || arg == "--help") {
            options.command = Options::Command::Help;
            return options;
        } else if (arg == "--address") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (*v != "127.0.0.1" && *v != "localhost") {
                error = "--address must be 127.0.0.1 or localhost, the names in the store's certificate";
                return std::nullopt;
            }
            options.address = *v;
        } else if (arg == "--port") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto port = parseInt(*v);
            if (!port || *port < 0 || *port > 65535) {
                error = "--port must be a number from 0 to 65535";
                return std::nullopt;
            }
            options.port = *port;
        } else if (arg == "--files-rate") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto rate = parseInt(*v);
            if (!rate || *rate < 0 || *rate > 1'000'000) {
                error = "--files-rate must be a number of KB per second from 0 (unpaced) to 1000000";
                return std::nullopt;
            }
            options.filesRateKb = static_cast<std::uint64_t>(*rate);
        } else if (arg == "--files-token-ttl") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto seconds = parseInt(*v);
            if (!seconds || *seconds < 0 || *seconds > 10'000'000) {
                error = "--files-token-ttl must be a number of seconds from 0 (no end) to 10000000";
                return std::nullopt;
            }
            options.filesTokenTtl = *seconds;
        } else if (arg == "--games") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto games = parseInt(*v);
            if (!games || *games < 1 || *games > 100'000) {
                error = "--games must be a number of games from 1 to 100000";
                return std::nullopt;
            }
            options.games = static_cast<int>(*games);
        } else if (arg == "--data") {
            const auto v = value();
            if (!v || v->empty()) {
                if (error.empty())
                    error = "--data needs a folder";
                return std::nullopt;
            }
            options.dataDir = *v;
        } else if (arg == "--catalogue") {
            const auto v = value();
            if (!v || v->empty()) {
                if (error.empty())
                    error = "--catalogue needs a file";
                return std::nullopt;
            }
            options.catalogueFile = *v;
        } else if (arg.starts_with("-")) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional[0] == "serve") {
        if (positional.size() > 1) {
            error = "serve takes no further arguments";
            return std::nullopt;
        }
        options.command = Options::Command::Serve;
    } else if (positional[0] == "pay") {
        if (positional.size() != 2) {
            error = "pay needs exactly one order number";
            return std::nullopt;
        }
        options.command = Options::Command::Pay;
        options.order = positional[1];
    } else if (positional[0] == "withdraw" || positional[0] == "relist") {
        if (positional.size() != 2 || positional[1].empty()) {
            error = positional[0] + " needs exactly one file name";
            return std::nullopt;
        }
        options.command = positional[0] == "withdraw" ? Options::Command::Withdraw : Options::Command::Relist;
        options.file = positional[1];
    } else {
        error = "unknown command " + positional[0];
        return std::nullopt;
    }
    return options;
}

std::string usage() {
    return "usage: devstore [serve] [--address 127.0.0.1|localhost] [--port N] [--data DIR] [--catalogue "
           "FILE]\n"
           "                [--files-rate KB] [--files-token-ttl SECONDS] [--games N]\n"
           "       devstore pay ORDER [--data DIR]\n"
           "       devstore withdraw FILE [--data DIR]\n"
           "       devstore relist FILE [--data DIR]\n"
           "\n"
           "serve (the default) runs the development store on HTTPS: the store API, the QR codes, the "
           "payment\n"
           "simulator and the paid files. The first start makes the data folder (default\n"
           "$XDG_DATA_HOME/Tavrinel2-devstore) with a CA, the database and the paid files.\n"
           "pay marks an order paid, as confirming on its payment page does.\n"
           "withdraw takes a paid file (its name in the catalogue, alpha-setup.bin) off the order-files\n"
           "replies, as a store does with a file it no longer sells; addresses handed out before work until\n"
           "they end. relist lists it again. Both work while the store runs, as pay does.\n"
           "--port 0 takes any free port. --files-rate sends each paid file at most that many KB per "
           "second,\n"
           "to watch the download list at work (0, the default: as fast as the line goes).\n"
           "--files-token-ttl SECONDS makes each paid file's address work that long after it is handed out,\n"
           "as real stores' signed addresses do (0, the default: for ever).\n"
           "--games N serves a generated catalogue of N games (one version, one small file each) in place "
           "of\n"
           "the catalogue file, to see the client with a large store.\n";
}

}  // namespace devstore
