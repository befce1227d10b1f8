/*
 * Lays out a store's data folder and makes what it lacks. dataFolderAt only works out paths;
 * prepareDataFolder then goes through the folder, the certificates, the secret and the paid files
 * in turn, stops at the first failure, and opens the database last. Pieces that are already usable
 * are kept, so it can run at each start.
 */
#include "devstore/data_folder.h"

#include "devstore/paid_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace devstore {

std::filesystem::path defaultDataDir() {
    return dataHome() / "Tavrinel2-devstore";
}

DataFolder dataFolderAt(const std::filesystem::path& dir) {
    return {dir, certificatePaths(dir), dir / "devstore.db", dir / "files", dir / "secret"};
}

std::string loadOrMakeSecret(const std::filesystem::path& file, std::string& error) {
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Only the length is tested: 32 bytes written as 64 hex digits. A missing file or one of
        // another length leads to a new secret.
        if (text.str().size() == 64)
            return text.str();
    }
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        error = "cannot draw a random secret";
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string secret;
    for (const unsigned char b : bytes) {
        // High half first, so the byte 0xA7 becomes "a7".
        secret += kDigits[b >> 4];
        secret += kDigits[b & 0x0F];
    }
    if (!writeFileAtomically(file, secret, 0600)) {
        error = "cannot write " + file.string();
        return {};
    }
    return secret;
}

std::unique_ptr<StoreDb> prepareDataFolder(const DataFolder& folder, const Catalogue& catalogue,
                                           std::string& error,
                                           const std::function<void(const std::string&)>& say) {
    auto tell = [&](const std::string& text) {
        if (say)
            say(text);
    };
    std::error_code ec;
    // The mode is set only on a folder made here; an existing folder keeps the mode it has.
    if (!std::filesystem::exists(folder.dir, ec)) {
        tell("making the data folder " + folder.dir.string());
        std::filesystem::create_directories(folder.dir, ec);
        if (ec) {
            error = "cannot create " + folder.dir.string() + ": " + ec.message();
            return nullptr;
        }
        ::chmod(folder.dir.c_str(), 0700);
    }
    bool made = false;
    if (!ensureCertificates(folder.certificates, error, &made))
        return nullptr;
    if (made)
        tell("made the CA and the server certificate");
    // Called only so that the file exists; the value is dropped, and the server loads it again
    // when it binds.
    if (loadOrMakeSecret(folder.secretFile, error).empty())
        return nullptr;
    const bool ok = ensurePaidFiles(folder.filesDir, catalogue, error, [&](const PaidFile& file) {
        tell("writing the paid file " + file.file + " (" + file.size + ")");
    });
    if (!ok)
        return nullptr;
    return StoreDb::open(folder.database, error);
}

}  // namespace devstore
