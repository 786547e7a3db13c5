#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postwick::portal {

// Checks a server's certificate chain against the CA file the installation names for the
// portal, and the leaf against the host name. Used where the page engine could not verify
// a portal certificate itself (a portal on an office CA).
class CertificateChainCheck final {
public:
    explicit CertificateChainCheck(std::filesystem::path caFile);

    // Empty when `chain` (DER, leaf first, then any intermediates the server sent) leads
    // to a CA of the file, is valid now for a TLS server, and the leaf names `host`;
    // otherwise the reason it is not trusted.
    [[nodiscard]] std::string problem(const std::vector<std::string>& chain, const std::string& host) const;

private:
    std::filesystem::path m_caFile;
};

} // namespace postwick::portal
