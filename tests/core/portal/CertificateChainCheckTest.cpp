/*
 * Tests CertificateChainCheck, built from a CA certificate file. Its problem method returns an
 * empty string for a trusted chain and host name, and a non-empty explanation otherwise. The
 * fixture writes a sandbox CA, a second CA and a server certificate for one host. It hands problem
 * the server certificate's DER bytes as a one-element chain.
 */
#include "core/portal/CertificateChainCheck.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "PortalCertificates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::portal {
namespace {

// The DER bytes of the first certificate in a PEM file.
std::string derOf(const std::filesystem::path& pem)
{
    // An unopenable file gives an empty string. If encoding fails, i2d_X509's negative length is
    // clamped to zero.
    FILE* file = std::fopen(pem.c_str(), "r");
    if (file == nullptr) {
        return {};
    }
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(cert, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(length, 0)));
    OPENSSL_free(bytes);
    X509_free(cert);
    return der;
}

class CertificateChainCheckTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    sandbox::PortalCertificateFiles files = sandbox::writePortalCertificates(dir.path(), "staff.northvale.example");
    // Members initialize in declaration order, so dir and files exist before chain reads the
    // server certificate.
    std::vector<std::string> chain{derOf(files.serverCertificate)};
};

TEST_F(CertificateChainCheckTest, Problem_ChainFromConfiguredCa_Trusted)
{
    EXPECT_EQ(CertificateChainCheck(files.caCertificate).problem(chain, "staff.northvale.example"), "");
}

TEST_F(CertificateChainCheckTest, Problem_UntrustedCases_Refused)
{
    const CertificateChainCheck right(files.caCertificate);
    // Refused cases: a chain checked against the other CA, other or parent host names, an empty
    // host, an empty chain, bytes that are not a certificate, and a certificate with one byte
    // appended.
    EXPECT_NE(CertificateChainCheck(files.otherCaCertificate).problem(chain, "staff.northvale.example"), "");
    EXPECT_NE(right.problem(chain, "other.northvale.example"), "");
    EXPECT_NE(right.problem(chain, "northvale.example"), "");
    EXPECT_NE(right.problem(chain, ""), "");
    EXPECT_NE(right.problem({}, "staff.northvale.example"), "");
    EXPECT_NE(right.problem({"not a certificate"}, "staff.northvale.example"), "");
    EXPECT_NE(right.problem({chain.front() + "x"}, "staff.northvale.example"), "");
    // The CA's own certificate is no server certificate.
    EXPECT_NE(right.problem({derOf(files.caCertificate)}, "Postwick sandbox CA"), "");
    // With an empty or missing CA path, problem must still report a problem.
    EXPECT_NE(CertificateChainCheck("").problem(chain, "staff.northvale.example"), "");
    EXPECT_NE(CertificateChainCheck(dir / "missing.pem").problem(chain, "staff.northvale.example"), "");
}

} // namespace
} // namespace postwick::portal
