/*
 * Makes the updater's HTTP requests through a shared transport. Each public method sets its own
 * limits on an HttpRequest and passes it to follow, which checks every address, follows redirects
 * and turns transport errors and error statuses into PostwickError 11; probeSize turns those
 * failures into nothing, letting cancellation through.
 */
#include "core/updates/UpdateDownloader.h"

#include <memory>

#include <curl/curl.h>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/TransportError.h"
#include "core/platform/UrlRules.h"

namespace postwick::updates {

namespace {

constexpr int downloadFailed = 11;

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Throws PostwickError 11 when libcurl can't allocate a handle or rejects the text as a URL.
Url parse(const std::string& text)
{
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        throw PostwickError(downloadFailed, "The address " + text + " is not a valid URL.");
    }
    return url;
}

// Gives empty text when libcurl has no such part or fails.
std::string get(CURLU* url, CURLUPart part)
{
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, TextDeleter> text(raw);
    return text.get();
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

PostwickError failure(const std::string& text)
{
    return PostwickError(downloadFailed, text.empty() ? "Download failed." : text);
}

} // namespace

UpdateDownloader::UpdateDownloader(platform::HttpTransport& transport)
    : m_transport(transport)
{
}

platform::HttpResponse UpdateDownloader::follow(platform::HttpRequest request,
                                                const platform::CancellationToken* cancel) const
{
    // One deadline covers the whole chain: each hop gets only the time left, so of 120 seconds
    // with a first hop taking 30, the next has about 90.
    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    for (int hop = 0;; ++hop) {
        // Checked at the top of every hop, so a redirect to a forbidden address is refused before
        // it is requested.
        if (!platform::isPermittedUrl(request.url)) {
            throw failure("The address " + request.url +
                          " is not allowed: updates come over https (plain http only from this computer).");
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw failure("The download took longer than " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(request.timeout).count()) +
                          " seconds.");
        }
        request.timeout = left;
        platform::HttpResponse response;
        try {
            response = m_transport.send(request, cancel);
        }
        catch (const platform::TransportError& error) {
            // A TransportError becomes PostwickError 11 with its text; any other exception from
            // send passes through.
            throw failure(error.what());
        }
        const std::string location = response.header("Location");
        // Anything not a listed redirect, or a redirect without Location, ends the chain; such a
        // response is returned unless its status is 400 or above.
        if (!isRedirect(response.status) || location.empty()) {
            if (response.status >= 400) {
                throw failure("The requested URL returned error: " + std::to_string(response.status));
            }
            return response;
        }
        // hop counts redirects already followed, so after ten the next redirect is refused.
        if (hop >= maxRedirects) {
            throw failure("Maximum (" + std::to_string(maxRedirects) + ") redirects followed");
        }
        // A relative Location resolves against the address that answered.
        const Url next = parse(request.url);
        // libcurl resolves a relative Location against the URL already set on the handle; an
        // absolute one replaces it.
        if (curl_url_set(next.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
            throw failure("The server redirected to an invalid address: " + location);
        }
        request.url = get(next.get(), CURLUPART_URL);
    }
}

std::string UpdateDownloader::fetchFeed(const std::string& url, const platform::CancellationToken* cancel) const
{
    platform::HttpRequest request;
    request.url = url;
    request.timeout = transferTimeout;
    request.maxBodyBytes = feedLimit;
    return follow(std::move(request), cancel).body;
}

std::optional<std::int64_t> UpdateDownloader::probeSize(const std::string& url,
                                                        const platform::CancellationToken* cancel) const
{
    platform::HttpRequest request;
    request.method = "HEAD";
    request.headOnly = true;
    request.url = url;
    request.timeout = probeTimeout;
    try {
        const std::string length = follow(std::move(request), cancel).header("Content-Length");
        // Only 1 to 18 decimal digits are taken, so std::stoll can't overflow; a signed, spaced or
        // longer value gives nothing.
        if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos || length.size() > 18) {
            return std::nullopt;
        }
        return std::stoll(length);
    }
    catch (const CancelledError&) {
        throw;
    }
    catch (const Error&) {
        return std::nullopt;
    }
}

void UpdateDownloader::downloadArchive(const std::string& url, const std::filesystem::path& dest,
                                       const platform::CancellationToken* cancel) const
{
    platform::HttpRequest request;
    request.url = url;
    request.timeout = transferTimeout;
    request.maxBodyBytes = archiveLimit;
    // The body streams into dest rather than memory, capped at archiveLimit, so the returned
    // response is dropped.
    request.bodyFile = dest;
    (void)follow(std::move(request), cancel);
}

std::string UpdateDownloader::fetchSignature(const std::string& archiveUrl,
                                             const platform::CancellationToken* cancel) const
{
    platform::HttpRequest request;
    request.url = signatureUrl(archiveUrl);
    request.timeout = transferTimeout;
    // Room for a wrong answer to show as one; a real signature is 64 bytes.
    request.maxBodyBytes = 4096;
    return follow(std::move(request), cancel).body;
}

std::string UpdateDownloader::signatureUrl(const std::string& archiveUrl)
{
    const Url url = parse(archiveUrl);
    const std::string path = get(url.get(), CURLUPART_PATH);
    // Only the path grows: /u/a.zip?k=1 becomes /u/a.zip.sig?k=1.
    const std::string signed_ = path + ".sig";
    if (curl_url_set(url.get(), CURLUPART_PATH, signed_.c_str(), 0) != CURLUE_OK) {
        throw failure("The address " + archiveUrl + " is not a valid URL.");
    }
    return get(url.get(), CURLUPART_URL);
}

} // namespace postwick::updates
