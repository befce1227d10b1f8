/*
 * Exercises ensureCertificates on a temporary folder and inspects the resulting PEM files with
 * OpenSSL. The first test checks key file modes, the chain from server certificate to CA, and the
 * names the certificate covers. The second calls it repeatedly on one folder, damaging a file
 * between calls, to see what is kept and what is replaced.
 */
#include "devstore/certificates.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

using testing_support::readFile;
using testing_support::TempDir;

struct X509Free {
    void operator()(X509* c) const { X509_free(c); }
};
using Cert = std::unique_ptr<X509, X509Free>;

Cert certOf(const std::filesystem::path& file) {
    const std::string pem = readFile(file);
    // The BIO reads the string's memory without copying it, so pem has to outlive it. Text without
    // a certificate gives a null Cert, as "garbage" would.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Cert cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return cert;
}

// Whether `server` chains to `ca` as a TLS server certificate.
bool verifies(X509* ca, X509* server) {
    // The store holds nothing but the given CA, so the system's trusted roots cannot make the
    // check pass.
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, server, nullptr);
    // Without a purpose the chain alone would be checked, not whether the certificate may be used
    // by a TLS server.
    X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
    const bool ok = X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return ok;
}

mode_t modeOf(const std::filesystem::path& file) {
    // Zeroed first, so a file that cannot be read by stat yields mode 0, which fails the
    // comparison with 0600.
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Certificates, AServerCertificateForTheLoopbackNamesSignedByTheFoldersOwnCa) {
    TempDir dir;
    const auto paths = devstore::certificatePaths(dir.path());
    std::string error;
    bool made = false;
    ASSERT_TRUE(devstore::ensureCertificates(paths, error, &made)) << error;
    EXPECT_TRUE(made);
    EXPECT_EQ(modeOf(paths.caKey), 0600u);
    EXPECT_EQ(modeOf(paths.serverKey), 0600u);

    const Cert ca = certOf(paths.caCert);
    const Cert server = certOf(paths.serverCert);
    ASSERT_TRUE(ca && server);
    EXPECT_TRUE(verifies(ca.get(), server.get()));
    // These OpenSSL checks return 1 for a match, 0 for none and a negative number on error, hence
    // the comparison with 1 instead of a truth test.
    EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_NE(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ca(server.get()), 0);
}

TEST(Certificates, AreKeptAcrossStartsAndOnlyTheBrokenPartIsMadeAgain) {
    TempDir dir;
    const auto paths = devstore::certificatePaths(dir.path());
    std::string error;
    ASSERT_TRUE(devstore::ensureCertificates(paths, error));
    const std::string caPem = readFile(paths.caCert);
    const std::string serverPem = readFile(paths.serverCert);

    // Starts as true so that the check below proves the call itself writes false when nothing had
    // to be made.
    bool made = true;
    ASSERT_TRUE(devstore::ensureCertificates(paths, error, &made));
    EXPECT_FALSE(made);
    EXPECT_EQ(readFile(paths.serverCert), serverPem);

    testing_support::writeFile(paths.serverCert, "garbage");
    ASSERT_TRUE(devstore::ensureCertificates(paths, error, &made));
    EXPECT_TRUE(made);
    EXPECT_EQ(readFile(paths.caCert), caPem);  // clients that trust the CA keep trusting the store
    EXPECT_TRUE(verifies(certOf(paths.caCert).get(), certOf(paths.serverCert).get()));

    // Without its key the CA can sign nothing more, so a new CA is made, and the server
    // certificate has to be reissued to chain to it.
    std::filesystem::remove(paths.caKey);
    ASSERT_TRUE(devstore::ensureCertificates(paths, error, &made));
    EXPECT_NE(readFile(paths.caCert), caPem);
    EXPECT_TRUE(verifies(certOf(paths.caCert).get(), certOf(paths.serverCert).get()));
}

}  // namespace
