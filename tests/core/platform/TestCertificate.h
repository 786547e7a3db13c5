#pragma once

#include <filesystem>

namespace postwick::test {

// A self-signed certificate and its key, made afresh for one test run, for a TLS
// stand-in on loopback. Its names: localhost, portal.test and 127.0.0.1.
struct TestCertificate {
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;

    // Writes cert.pem and key.pem into folder.
    static TestCertificate create(const std::filesystem::path& folder);
};

} // namespace postwick::test
