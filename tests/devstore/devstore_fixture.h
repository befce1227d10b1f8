#pragma once

#include "devstore/catalogue.h"
#include "devstore/data_folder.h"
#include "devstore/devstore_server.h"
#include "service/common_values.h"
#include "service/transport.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace devstore_testing {

// A catalogue small enough to make in a blink: three games, small paid files, both pay methods and
// the membership on offer.
std::string smallCatalogueText();
devstore::Catalogue smallCatalogue();

// A machine description and the identifier derived from it.
inline const std::string kVerify = "Test CPU; Test Board; 中文 & =+/?_VER_2.0";
std::string md5Hex(const std::string& text);
std::string hwidOf(const std::string& verify);
std::string sha256Hex(const std::string& bytes);
std::string sha256OfFile(const std::filesystem::path& file);

// The client's common values as on the machine of kVerify, whose identifier devstore accepts.
inline void actAsTheTestMachine() {
    setCommonValues(
        {.channel = "main", .hwid = hwidOf(kVerify), .verify = kVerify, .version = 20240131235959});
}

// A devstore on an ephemeral 127.0.0.1 port with a data folder of its own, served on a thread of the
// test. The client's settings (store host, files host, CA file) point at it for the fixture's life.
class RunningStore {
public:
    explicit RunningStore(const std::string& catalogueText = smallCatalogueText(),
                          std::uint64_t filesBytesPerSecond = 0);
    ~RunningStore();

    devstore::DevstoreServer& server() { return *server_; }
    const devstore::DataFolder& folder() const { return folder_; }
    std::string caFile() const { return folder_.certificates.caCert.string(); }

    // A POST through the client's transport to a path of the store.
    TransferResult post(const std::string& path, const FormFields& body) const;
    // An HTTPS client for GET requests, trusting the store's CA only.
    std::unique_ptr<httplib::SSLClient> client() const;

private:
    testing_support::TempDir dir_;
    devstore::DataFolder folder_;
    std::unique_ptr<devstore::DevstoreServer> server_;
    std::unique_ptr<testing_support::ScopedEnv> caEnv_, storeEnv_, filesEnv_;
};

}  // namespace devstore_testing
