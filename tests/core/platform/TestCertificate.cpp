#include "TestCertificate.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace postwick::test {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};
struct ExtensionDeleter {
    void operator()(X509_EXTENSION* extension) const noexcept { X509_EXTENSION_free(extension); }
};
struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const std::unique_ptr<X509_EXTENSION, ExtensionDeleter> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // Index -1 appends the extension. X509_add_ext stores its own copy, so the local one is freed
    // on return.
    check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

} // namespace

TestCertificate TestCertificate::create(const std::filesystem::path& folder)
{
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    const std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    check(certificate != nullptr, "certificate");
    X509* c = certificate.get();
    // Version field 2 means X.509 v3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // Valid from an hour ago until a week ahead: 7*24*3600 = 604800 seconds.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7L * 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer name equals subject name, and the key signs its own certificate, making it
    // self-signed.
    X509_set_issuer_name(c, name);
    addExtension(c, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(c, NID_subject_alt_name, "DNS:localhost,DNS:portal.test,IP:127.0.0.1");
    check(X509_sign(c, key.get(), EVP_sha256()) > 0, "signature");

    TestCertificate result{folder / "cert.pem", folder / "key.pem"};
    {
        // Each file is closed at the end of its own block, so both are flushed before result is
        // returned.
        const std::unique_ptr<FILE, FileCloser> file(std::fopen(result.certificateFile.c_str(), "w"));
        check(file && PEM_write_X509(file.get(), c) == 1, "writing the certificate");
    }
    {
        const std::unique_ptr<FILE, FileCloser> file(std::fopen(result.keyFile.c_str(), "w"));
        // The key is written unencrypted: no cipher and no password.
        check(file && PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "writing the key");
    }
    return result;
}

} // namespace postwick::test
