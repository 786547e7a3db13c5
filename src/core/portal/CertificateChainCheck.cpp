/*
 * Decodes a DER certificate chain with OpenSSL and verifies it against the configured CA file.
 * Each OpenSSL object is held by a unique_ptr with a matching free functor, so every early return
 * releases what was built so far. The inputs are checked first; then a store, the leaf and a stack
 * of intermediates are built, and one verification runs for TLS server use and the given host,
 * giving an empty string or the first reason found.
 */
#include "core/portal/CertificateChainCheck.h"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace postwick::portal {
namespace {

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

std::unique_ptr<X509, CertFree> decode(const std::string& der)
{
    // d2i_X509 advances `bytes` past what it consumed, so comparing it with `end` afterwards tells
    // whether the whole blob was used; an empty string does not decode at all.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* end = bytes + der.size();
    std::unique_ptr<X509, CertFree> cert(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
    // Trailing bytes mean the blob was not one certificate.
    if (cert && bytes != end) {
        cert.reset();
    }
    return cert;
}

} // namespace

CertificateChainCheck::CertificateChainCheck(std::filesystem::path caFile)
    : m_caFile(std::move(caFile))
{
}

std::string CertificateChainCheck::problem(const std::vector<std::string>& chain, const std::string& host) const
{
    if (m_caFile.empty()) {
        return "no CA file is configured for the portal";
    }
    if (chain.empty()) {
        return "the server sent no certificate";
    }
    if (host.empty()) {
        return "no host name to check the certificate against";
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), m_caFile.c_str()) != 1) {
        return "cannot read the CA file " + m_caFile.string();
    }
    auto leaf = decode(chain.front());
    if (!leaf) {
        return "the server's certificate does not decode";
    }
    // The stack frees the certificates pushed onto it when it is freed itself, through
    // sk_X509_pop_free.
    std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
    if (!intermediates) {
        return "out of memory";
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        auto cert = decode(chain[i]);
        if (!cert) {
            return "a certificate of the chain does not decode";
        }
        if (sk_X509_push(intermediates.get(), cert.get()) <= 0) {
            return "out of memory";
        }
        // Ownership passes to the stack only after a successful push; when the push fails, the
        // unique_ptr still frees the certificate.
        cert.release();
    }
    // The context is declared after the store, leaf and stack, so it is destroyed before the
    // objects it points to.
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) {
        return "cannot set up the certificate check";
    }
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // A wildcard must make up a whole label, so a name such as "w*.site" matches no host.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) {
        return "cannot set the host name to check";
    }
    if (X509_verify_cert(context.get()) != 1) {
        return X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
    }
    return {};
}

} // namespace postwick::portal
