/*
 * Builds a throwaway certificate set in a folder: a self-signed CA, a server certificate for
 * `host` signed by that CA, the server's private key, and a second self-signed CA that is
 * unrelated to the first. makeKey produces the P-256 keys, makeCertificate fills and signs each
 * certificate, and writePem stores each result as a PEM file. Every failing OpenSSL step goes
 * through check, which throws std::runtime_error. Both CA keys stay in memory; the server key is
 * the only key written to disk.
 */
#include "PortalCertificates.h"

#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postwick::sandbox {
namespace {

// Deleters let unique_ptr free OpenSSL objects on every path, including when check throws partway
// through.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Produces messages such as "portal certificates: signing failed".
void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("portal certificates: ") + what + " failed");
    }
}

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    // Giving the context both the issuer and the subject lets values like "hash" and
    // "keyid:always" be computed from their keys.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "certificate extension");
    const int added = X509_add_ext(cert, ext, -1);
    // The local extension is freed whether or not adding it succeeded, and only then is the result
    // checked.
    X509_EXTENSION_free(ext);
    check(added == 1, "adding a certificate extension");
}

// A certificate for `subjectKey`, signed by `issuerKey` (self-signed when issuer is null).
Cert makeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                     const std::string& host)
{
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // Version value 2 means X.509 v3, which extensions require.
    check(X509_set_version(cert.get(), 2) == 1, "setting the version");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    // Clearing the top bit keeps the 128-bit serial positive when encoded as an ASN.1 INTEGER.
    serial[0] &= 0x7f;
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    check(serialNumber != nullptr && BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert.get())) != nullptr,
          "setting the serial number");
    BN_free(serialNumber);
    // The start is one hour in the past, so a peer whose clock lags by up to an hour still accepts
    // the certificate; the end is 30 days (2,592,000 seconds) ahead.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "validity start");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600) != nullptr, "validity end");
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>("Postwick sandbox"), -1, -1, 0) == 1,
          "subject");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
          "subject");
    // A self-signed certificate is its own issuer, so the issuer name equals the subject name.
    X509* issuerCert = issuer != nullptr ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert)) == 1, "issuer");
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    // "hash" is derived from the subject public key, so it must follow X509_set_pubkey.
    addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    if (isCa) {
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    else {
        // Only leaf certificates carry this; "keyid:always" takes the issuer CA's subject key
        // identifier added above.
        addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always");
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
        // For host "portal.test" this becomes "DNS:portal.test"; CA certificates ignore `host`.
        addExtension(cert.get(), issuerCert, NID_subject_alt_name, ("DNS:" + host).c_str());
    }
    // Signing comes last because the signature covers every field and extension set above.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
    return cert;
}

// Writes through a file created with `mode`, replacing any earlier one.
template <typename Write>
void writePem(const std::filesystem::path& path, mode_t mode, Write write)
{
    ::unlink(path.c_str());
    // Because of the unlink, O_EXCL always creates a fresh file, so `mode` (minus the umask)
    // applies instead of an older file's permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    check(fd >= 0, "creating a certificate file");
    // BIO_CLOSE makes BIO_free close the descriptor as well.
    BIO* bio = BIO_new_fd(fd, BIO_CLOSE);
    check(bio != nullptr, "BIO_new_fd");
    const bool written = write(bio) == 1;
    BIO_free(bio);
    check(written, "writing a certificate file");
}

} // namespace

PortalCertificateFiles writePortalCertificates(const std::filesystem::path& folder, const std::string& host)
{
    std::filesystem::create_directories(folder);
    // This replaces the folder's permissions, leaving access to the owner only.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

    Key caKey = makeKey();
    Cert ca = makeCertificate("Postwick sandbox CA", caKey.get(), nullptr, caKey.get(), true, host);
    Key serverKey = makeKey();
    Cert server = makeCertificate(host, serverKey.get(), ca.get(), caKey.get(), false, host);
    Key otherKey = makeKey();
    // server.pem does not chain to this CA.
    Cert other = makeCertificate("Postwick sandbox other CA", otherKey.get(), nullptr, otherKey.get(), true, host);

    PortalCertificateFiles files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem",
                                 folder / "other-ca.pem"};
    writePem(files.caCertificate, 0644, [&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    writePem(files.serverCertificate, 0644, [&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    // The key is written unencrypted, so it is the only file restricted to mode 0600.
    writePem(files.serverKey, 0600, [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    writePem(files.otherCaCertificate, 0644, [&](BIO* bio) { return PEM_write_bio_X509(bio, other.get()); });
    return files;
}

} // namespace postwick::sandbox
