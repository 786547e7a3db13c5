#pragma once

#include <filesystem>
#include <string>

namespace postwick::sandbox {

// The files the portal stand-in serves with, made fresh for each run.
struct PortalCertificateFiles {
    std::filesystem::path caCertificate;      // ca.pem: the CA that signed the server certificate
    std::filesystem::path serverCertificate;  // server.pem
    std::filesystem::path serverKey;          // server-key.pem (0600)
    std::filesystem::path otherCaCertificate; // other-ca.pem: a CA that signed nothing we serve
};

// Makes a CA, a server certificate for `host` signed by it, and a second unrelated CA,
// and writes them to `folder` (created 0700 when missing). Throws std::runtime_error.
PortalCertificateFiles writePortalCertificates(const std::filesystem::path& folder, const std::string& host);

} // namespace postwick::sandbox
