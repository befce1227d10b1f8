#pragma once

#include "devstore/catalogue.h"
#include "devstore/certificates.h"
#include "devstore/store_db.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace devstore {

// The folder that holds everything of one store: its certificates, the signing secret of the file
// addresses, the database and the paid files.
struct DataFolder {
    std::filesystem::path dir;
    CertificatePaths certificates;
    std::filesystem::path database;
    std::filesystem::path filesDir;
    std::filesystem::path secretFile;
};

// $XDG_DATA_HOME/Tavrinel2-devstore (default ~/.local/share).
std::filesystem::path defaultDataDir();

DataFolder dataFolderAt(const std::filesystem::path& dir);

// Makes whatever is missing (the folder with mode 0700, the certificates, the secret, the paid files
// of `catalogue`) and opens the database. `say` hears what is being made.
std::unique_ptr<StoreDb> prepareDataFolder(const DataFolder& folder, const Catalogue& catalogue,
                                           std::string& error,
                                           const std::function<void(const std::string&)>& say = {});

// The secret that signs file addresses; made once, then kept, so addresses outlive a restart.
std::string loadOrMakeSecret(const std::filesystem::path& file, std::string& error);

}  // namespace devstore
