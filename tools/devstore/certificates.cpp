/*
 * Keeps a private CA and a server certificate signed by it on disk as PEM files, and makes them
 * with OpenSSL when they cannot be used. ensureCertificates reads the four files and decides: a
 * good CA with a good server pair is left alone, a bad server pair is replaced under the existing
 * CA, and a bad CA has everything made anew. A new CA always brings a new server certificate,
 * because the old one carries the old CA's signature.
 */
#include "devstore/certificates.h"

#include "platform/atomic_file.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace devstore {

namespace {

// Turns an OpenSSL free function into a stateless deleter, so each early return below releases
// what was made so far.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

// In seconds, the unit X509_gmtime_adj takes. Ten years of them, 315,360,000, still fit a 32-bit
// long.
constexpr long kDay = 24L * 60 * 60;
constexpr long kCaDays = 3650;
// Browsers refuse server certificates valid for longer than 825 days.
constexpr long kServerDays = 800;

// A missing or unreadable file gives an empty string, which then fails to parse as PEM; callers
// therefore treat it like a damaged one.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The BIO reads from `text` without copying it, so the string has to outlive the BIO. The callers
// declare the string first for that reason.
Bio memoryBio(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The data pointer belongs to the BIO, hence the copy into a string before the BIO is freed.
std::string drain(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

Cert readCert(const std::filesystem::path& file) {
    const std::string text = readAll(file);
    Bio bio = memoryBio(text);
    return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key readKey(const std::filesystem::path& file) {
    const std::string text = readAll(file);
    Bio bio = memoryBio(text);
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The context gives OpenSSL the subject and the issuer from which it works out values such as
// "hash" and "keyid:always". The certificate needs its public key before a key identifier is
// added, and the issuer needs its own identifier before the authority's is.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

bool randomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7F;  // a positive serial
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!bn)
        return false;
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// Gives an unsigned certificate without an issuer; the caller sets the issuer, adds the extensions
// and signs. Version value 2 stands for X.509 v3, which extensions require.
Cert makeCert(EVP_PKEY* key, const char* commonName, long days) {
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !randomSerial(cert.get()))
        return nullptr;
    // An hour of slack for clocks that differ a little.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Counted from now and not from the start date, so a server certificate spans 800 days and one
    // hour, still below the 825.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tavrinel2 devstore"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    if (X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    return cert;
}

std::string pemOfCert(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    return bio && PEM_write_bio_X509(bio.get(), cert) == 1 ? drain(bio.get()) : std::string();
}

std::string pemOfKey(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    return bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1
               ? drain(bio.get())
               : std::string();
}

bool writePair(const std::filesystem::path& certFile, X509* cert, const std::filesystem::path& keyFile,
               EVP_PKEY* key, std::string& error) {
    const std::string certPem = pemOfCert(cert);
    const std::string keyPem = pemOfKey(key);
    // The key goes first. If writing the certificate then fails, the new key does not match an
    // older certificate, and the next ensureCertificates notices the mismatch and makes the pair
    // again.
    if (certPem.empty() || keyPem.empty() || !writeFileAtomically(keyFile, keyPem, 0600) ||
        !writeFileAtomically(certFile, certPem, 0644)) {
        error = "cannot write " + certFile.string();
        return false;
    }
    return true;
}

bool makeServer(const CertificatePaths& paths, X509* ca, EVP_PKEY* caKey, std::string& error) {
    Key key(EVP_EC_gen("P-256"));
    Cert cert = key ? makeCert(key.get(), "127.0.0.1", kServerDays) : nullptr;
    // The signature comes last because it covers the issuer and the extensions; anything changed
    // afterwards would make it invalid.
    const bool ok = cert && X509_set_issuer_name(cert.get(), X509_get_subject_name(ca)) == 1 &&
                    addExtension(cert.get(), ca, NID_basic_constraints, "critical,CA:FALSE") &&
                    addExtension(cert.get(), ca, NID_key_usage, "critical,digitalSignature") &&
                    addExtension(cert.get(), ca, NID_ext_key_usage, "serverAuth") &&
                    addExtension(cert.get(), ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                    addExtension(cert.get(), ca, NID_subject_key_identifier, "hash") &&
                    addExtension(cert.get(), ca, NID_authority_key_identifier, "keyid:always") &&
                    X509_sign(cert.get(), caKey, EVP_sha256()) > 0;
    if (!ok) {
        error = "cannot make the server certificate";
        return false;
    }
    return writePair(paths.serverCert, cert.get(), paths.serverKey, key.get(), error);
}

bool makeAll(const CertificatePaths& paths, std::string& error) {
    Key key(EVP_EC_gen("P-256"));
    Cert ca = key ? makeCert(key.get(), "Tavrinel2 devstore CA", kCaDays) : nullptr;
    // The CA is its own issuer and signs itself. With pathlen:0 it can sign server certificates
    // but no further CA beneath it.
    const bool ok = ca && X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1 &&
                    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
                    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
                    X509_sign(ca.get(), key.get(), EVP_sha256()) > 0;
    if (!ok) {
        error = "cannot make the CA certificate";
        return false;
    }
    // The server pair is only made once the CA is on disk.
    return writePair(paths.caCert, ca.get(), paths.caKey, key.get(), error) &&
           makeServer(paths, ca.get(), key.get(), error);
}

bool expiresSoon(X509* cert) {
    time_t limit = time(nullptr) + kDay;
    // X509_cmp_time gives -1 for a date up to the limit and 0 on error, so a date that cannot be
    // read counts as expiring too.
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

}  // namespace

CertificatePaths certificatePaths(const std::filesystem::path& dataDir) {
    return {dataDir / "ca.pem", dataDir / "ca.key", dataDir / "server.pem", dataDir / "server.key"};
}

bool ensureCertificates(const CertificatePaths& paths, std::string& error, bool* made) {
    if (made)
        *made = false;
    Cert ca = readCert(paths.caCert);
    Key caKey = readKey(paths.caKey);
    // Replacing the CA means that whoever trusted the old one has to trust the new one, so this
    // happens only when the CA is unusable or about to expire.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1 || expiresSoon(ca.get())) {
        // Set before the attempt, so it tells something only when the function succeeds.
        if (made)
            *made = true;
        return makeAll(paths, error);
    }
    Cert server = readCert(paths.serverCert);
    Key serverKey = readKey(paths.serverKey);
    // Besides matching its key, the certificate must carry this CA's signature; one left from an
    // earlier CA is replaced.
    const bool serverOk = server && serverKey && X509_check_private_key(server.get(), serverKey.get()) == 1 &&
                          X509_verify(server.get(), caKey.get()) == 1 && !expiresSoon(server.get());
    if (serverOk)
        return true;
    if (made)
        *made = true;
    return makeServer(paths, ca.get(), caKey.get(), error);
}

}  // namespace devstore
