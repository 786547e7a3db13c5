#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/HttpTransport.h"

namespace postwick::platform {
class CancellationToken;
}

namespace postwick::updates {

// The updater's requests: the feed, the archive's size, the archive and its signature.
// Redirects are followed here, at most ten hops, each address checked (https, or http to
// this computer). A failure is a PostwickError of code 11 with the transport's text.
class UpdateDownloader final {
public:
    static constexpr std::uint64_t feedLimit = 1024 * 1024;
    static constexpr std::uint64_t archiveLimit = 2ULL * 1024 * 1024 * 1024;
    static constexpr int maxRedirects = 10;
    static constexpr std::chrono::seconds transferTimeout{120};
    static constexpr std::chrono::seconds probeTimeout{20};

    explicit UpdateDownloader(platform::HttpTransport& transport);

    // The feed's bytes, in memory.
    [[nodiscard]] std::string fetchFeed(const std::string& url, const platform::CancellationToken* cancel) const;
    // The Content-Length of the last hop of a HEAD request; nothing on any failure.
    [[nodiscard]] std::optional<std::int64_t> probeSize(const std::string& url,
                                                        const platform::CancellationToken* cancel) const;
    // Streams the archive into dest as it arrives.
    void downloadArchive(const std::string& url, const std::filesystem::path& dest,
                         const platform::CancellationToken* cancel) const;
    // The signature's bytes (not checked for length here).
    [[nodiscard]] std::string fetchSignature(const std::string& archiveUrl,
                                             const platform::CancellationToken* cancel) const;

    // The archive's address with ".sig" added to its path (before any query).
    [[nodiscard]] static std::string signatureUrl(const std::string& archiveUrl);

private:
    [[nodiscard]] platform::HttpResponse follow(platform::HttpRequest request,
                                                const platform::CancellationToken* cancel) const;

    platform::HttpTransport& m_transport;
};

} // namespace postwick::updates
