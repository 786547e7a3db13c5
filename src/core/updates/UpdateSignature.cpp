/*
 * Checks an update archive against an Ed25519 signature with OpenSSL. verifyFile decodes the
 * base64 public key, checks the signature's length, builds a verify context and then maps the
 * whole file, because Ed25519 in OpenSSL verifies in one call over all the data rather than piece
 * by piece. Bad keys, wrong lengths and mismatches give false; a file that can't be opened or
 * mapped throws SystemError.
 */
#include "core/updates/UpdateSignature.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"

namespace postwick::updates {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// A read-only mapping of a whole file, so a large archive is verified in one pass without a copy.
class MappedFile final {
public:
    explicit MappedFile(const std::filesystem::path& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            throw SystemError("Couldn't open " + path.string() + ": " + std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            throw SystemError("Couldn't read " + path.string() + ": " + std::strerror(errno));
        }
        m_size = static_cast<std::size_t>(info.st_size);
        // An empty file is not mapped, since mmap refuses a zero length; data() stays null.
        if (m_size > 0) {
            // MAP_PRIVATE with PROT_READ: the mapping is never written back to the file.
            void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
            if (data == MAP_FAILED) {
                throw SystemError("Couldn't read " + path.string() + ": " + std::strerror(errno));
            }
            m_data = static_cast<const unsigned char*>(data);
        }
    }
    ~MappedFile()
    {
        if (m_data != nullptr) {
            ::munmap(const_cast<unsigned char*>(m_data), m_size);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    [[nodiscard]] const unsigned char* data() const noexcept { return m_data; }
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }

private:
    int m_fd = -1;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace

std::optional<std::string> UpdateSignature::decodePublicKey(std::string_view base64)
{
    return platform::UpdatePublicKey::decode(base64);
}

bool UpdateSignature::verifyFile(const std::filesystem::path& file, std::string_view signature,
                                 std::string_view publicKeyBase64)
{
    const auto raw = decodePublicKey(publicKeyBase64);
    // Rejected before any OpenSSL work: an undecodable key or a signature of any length but
    // signatureSize.
    if (!raw || signature.size() != signatureSize) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // Null digest and engine, as Ed25519 hashes internally and takes no separate digest.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    const MappedFile mapped(file);
    // EVP_DigestVerify is handed this byte instead of the null data() of an empty file, with
    // length 0, so an empty archive is still checked against the signature.
    static const unsigned char empty = 0;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            mapped.size() > 0 ? mapped.data() : &empty, mapped.size()) == 1;
}

} // namespace postwick::updates
