/*
 * Supplies the devstore tests with a small known catalogue, digest helpers and a store running in
 * the test process. RunningStore parses a catalogue, prepares a data folder inside a temporary
 * directory, creates the server and starts it, after pointing environment variables at its address
 * and CA file. Tests then reach it through post(), which uses the form-posting helper, or through
 * client(), a plain HTTPS client that trusts the same CA. Setup failures are thrown as exceptions
 * carrying the reported error.
 */
#include "devstore_fixture.h"

#include "service/common_values.h"
#include "service/store_settings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devstore_testing {

// The games are chosen for their edge cases: a hidden game and a hidden version, a version and a
// plugin without files, a file of zero bytes, and alpha-setup.bin delivered by both 101 and 102.
// Game 2 leaves most fields out, and tests read the defaults from it, so filling them in would
// defeat those checks.
std::string smallCatalogueText() {
    return R"({
  "options": {"payment": 1, "wxpay": 1, "alipay": 1, "noclose": 0, "autorun": 0, "desktop": 1, "pack": 1,
              "discount": 8, "price": 99, "zip": "", "remote": "", "advice": "/service", "version": "2.0"},
  "files": [
    {"file": "alpha-setup.bin", "size": "256K"},
    {"file": "alpha-music.bin", "size": "3000"},
    {"file": "beta-setup.bin", "size": "64K"},
    {"file": "empty.bin", "size": "0"}
  ],
  "games": [
    {"id": 1, "product": "星落远征", "art": {"shape": "orb", "top": "#1E2A4A", "bottom": "#0E1220", "accent": "#3D7BF7"},
     "score": "9.3", "publisher": "北辰", "release": "2023-05-12", "language": "简体中文", "category": "角色扮演",
     "gift": "赠送限定坐骑", "slides": 2,
     "versions": [
       {"id": 101, "product": "标准版", "desc": "本体", "price": 68.5,
        "files": [{"name": "星落远征 安装包", "file": "alpha-setup.bin"}]},
       {"id": 102, "product": "豪华版", "desc": "本体与典藏", "price": 98, "visible": false,
        "files": [{"name": "星落远征 安装包", "file": "alpha-setup.bin"}, {"name": "空文件", "file": "empty.bin"}]}
     ],
     "plugins": [
       {"id": 1001, "product": "原声音乐集", "price": 12, "files": [{"name": "原声音乐", "file": "alpha-music.bin"}]},
       {"id": 1002, "product": "新手礼包", "price": 6.5, "selected": true}
     ]},
    {"id": 2, "product": "雪岭孤峰", "art": {"shape": "peak"}, "slides": 0,
     "versions": [{"id": 201, "product": "标准版", "price": 30, "files": [{"name": "雪岭孤峰", "file": "beta-setup.bin"}]}]},
    {"id": 3, "product": "内部测试", "visible": false, "art": {"shape": "tri"},
     "versions": [{"id": 301, "product": "测试版", "price": 0}]}
  ]
})";
}

// Throws because gtest's ASSERT macros work only in functions that return void.
devstore::Catalogue smallCatalogue() {
    std::string error;
    auto catalogue = devstore::parseCatalogue(smallCatalogueText(), error);
    if (!catalogue)
        throw std::runtime_error("the test catalogue is broken: " + error);
    return *catalogue;
}

namespace {

// Each byte becomes two lowercase digits, high half first, so 0xA7 gives "a7". EVP_Digest sets
// length to the algorithm's real size: 16 bytes and 32 digits for MD5, 32 bytes and 64 digits for
// SHA-256.
std::string digestHex(const EVP_MD* md, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::string md5Hex(const std::string& text) {
    return digestHex(EVP_md5(), text);
}

// The hardware id is the MD5 of the verify text in lowercase hex, so tests can work out the id
// that belongs to a given text.
std::string hwidOf(const std::string& verify) {
    return md5Hex(verify);
}

std::string sha256Hex(const std::string& bytes) {
    return digestHex(EVP_sha256(), bytes);
}

// Binary mode keeps the bytes as they are on disk. The whole file is held in memory, and one that
// cannot be opened gives the digest of empty input, not an error.
std::string sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return sha256Hex(text.str());
}

// folder_ is computed from dir_, so dir_ must be declared before it in the class.
RunningStore::RunningStore(const std::string& catalogueText, std::uint64_t filesBytesPerSecond)
    : folder_(devstore::dataFolderAt(dir_.path() / "store")) {
    std::string error;
    auto catalogue = devstore::parseCatalogue(catalogueText, error);
    if (!catalogue)
        throw std::runtime_error("catalogue: " + error);
    // Has to come before the server is created, since the catalogue is read here and moved away
    // there.
    auto db = devstore::prepareDataFolder(folder_, *catalogue, error);
    if (!db)
        throw std::runtime_error("data folder: " + error);
    devstore::ServerSettings settings;
    // Port 0 lets the system pick a free port, so several stores can run side by side; the real
    // one is read back from the server.
    settings.port = 0;
    settings.filesBytesPerSecond = filesBytesPerSecond;
    server_ =
        devstore::DevstoreServer::create(folder_, std::move(*catalogue), std::move(db), settings, error);
    if (!server_)
        throw std::runtime_error("server: " + error);
    // The variables need the server's final address, so they are set after create, and before
    // start so that they are in place once requests are served.
    caEnv_ = std::make_unique<testing_support::ScopedEnv>("TAVRINEL_CA_FILE", caFile());
    storeEnv_ = std::make_unique<testing_support::ScopedEnv>("TAVRINEL_STORE_HOST", server_->hostPort());
    filesEnv_ = std::make_unique<testing_support::ScopedEnv>("TAVRINEL_FILES_HOST", server_->hostPort());
    server_->start();
}

RunningStore::~RunningStore() {
    // The server goes first, while the folder and the environment variables still exist; the
    // remaining members are destroyed after this body.
    server_.reset();
}

TransferResult RunningStore::post(const std::string& path, const FormFields& body) const {
    // Every post carries the current time in milliseconds as _time, added here so that callers
    // pass only their own fields.
    return postForm(storeUrl(path), body, {{"_time", currentTimeMillis()}});
}

std::unique_ptr<httplib::SSLClient> RunningStore::client() const {
    auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
    cli->set_ca_cert_path(caFile().c_str());
    cli->enable_server_certificate_verification(true);
    return cli;
}

}  // namespace devstore_testing
