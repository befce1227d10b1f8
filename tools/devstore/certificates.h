#pragma once

#include <filesystem>
#include <string>

namespace devstore {

// The store's own trust: a CA of this data folder and a server certificate it signed for 127.0.0.1 and
// localhost. Private keys are readable by the owner only.
struct CertificatePaths {
    std::filesystem::path caCert;
    std::filesystem::path caKey;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
};

CertificatePaths certificatePaths(const std::filesystem::path& dataDir);

// Makes the CA and the server certificate when they are missing, and a new server certificate when
// the one there has expired or will within a day. `made` tells whether anything was written.
bool ensureCertificates(const CertificatePaths& paths, std::string& error, bool* made = nullptr);

}  // namespace devstore
