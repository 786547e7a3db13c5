/*
 * Sends one HTTP request through libcurl and gathers its status, headers and body. send parses the
 * URL, builds the header and connect-to lists and may open a file for the body. It then sets up
 * one easy handle whose callbacks all share a single Transfer record: onBody stores or writes body
 * bytes, onHeader collects headers and onProgress polls the cancellation token. After the
 * transfer, the flags those callbacks set are checked before libcurl's own result, so a
 * cancellation, an oversized body or a disk failure is reported as itself.
 */
#include "core/platform/CurlHttpTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/TransportError.h"
#include "core/platform/UrlRules.h"

namespace postwick::platform {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct TextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;

// State that send shares with the three callbacks through libcurl's user pointers. A limit of 0
// means no limit, and a file of -1 keeps the body in response.body.
struct Transfer {
    const CancellationToken* cancel = nullptr;
    HttpResponse response;
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    bool overLimit = false;
    int file = -1;
    int writeError = 0;
};

// Closes the body file on every way out of send, including a thrown error.
struct FileCloser {
    int fd = -1;
    ~FileCloser()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Loops over partial writes and retries a write that a signal interrupted; when it returns false,
// errno still holds the failure for the caller.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Strips spaces, tabs, CR and LF at both ends; text that is all blanks gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Bytes are counted before the limit is checked, so with a limit of 10 and two 6-byte chunks, the
// second chunk brings received to 12 and sets overLimit. Returning fewer bytes than were offered
// makes libcurl abort, and that is how both the limit and a failed disk write stop the transfer.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer->received += bytes;
    if (transfer->limit != 0 && transfer->received > transfer->limit) {
        transfer->overLimit = true;
        return 0; // aborts the transfer
    }
    if (transfer->file >= 0) {
        if (!writeAll(transfer->file, data, bytes)) {
            transfer->writeError = errno;
            return 0;
        }
        return bytes;
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

// libcurl passes one header line per call, line end included. A line that starts with a space or
// tab continues the previous value, joined with one space. Lines without a colon, such as the
// blank closing line, are dropped. The full size is always returned, because anything less aborts
// the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& headers = static_cast<Transfer*>(user)->response.headers;
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line starts a new response (after a 100 Continue, say): keep only the last one's headers.
        headers.clear();
    }
    else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // A continuation line that comes before any header has nothing to join and is ignored.
        if (!headers.empty()) {
            headers.back().second.append(" ").append(trimmed(line));
        }
    }
    else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

// A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; libcurl calls this
// periodically because progress reporting is switched on in send.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const CancellationToken* cancel = static_cast<Transfer*>(user)->cancel;
    return cancel != nullptr && cancel->isCancelled() ? 1 : 0;
}

// Empty when the part is absent or cannot be read; libcurl's copy is freed through TextDeleter.
std::string urlPart(CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, TextDeleter> text(raw);
    return text.get();
}

// curl_slist_append returns the list's head, or null on failure with the old list untouched. Once
// the list is non-empty, that head is the same pointer as before. Releasing first keeps reset from
// freeing the list it is about to own again.
void append(List& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
        throw TransportError("Out of memory while building the request.");
    }
    (void)list.release();
    list.reset(grown);
}

// A CR or LF inside a header would split it into extra request lines.
bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

CurlHttpTransport::CurlHttpTransport()
{
    static std::once_flag once;
    // If initialisation throws, call_once leaves the flag unset, so a later construction tries
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw SystemError("The HTTP library could not be initialised.");
        }
    });
}

HttpResponse CurlHttpTransport::send(const HttpRequest& request, const CancellationToken* cancel)
{
    if (cancel != nullptr) {
        cancel->throwIfCancelled();
    }

    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        throw TransportError("Out of memory while building the request.");
    }
    if (const CURLUcode bad = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0); bad != CURLUE_OK) {
        throw TransportError(std::string(curl_url_strerror(bad)) + ": " + request.url);
    }
    // Plain http only to this computer; libcurl refuses any other scheme before it resolves or connects.
    const bool loopbackHttp =
        urlPart(url.get(), CURLUPART_SCHEME) == "http" && isLoopbackHost(urlPart(url.get(), CURLUPART_HOST));

    List headers;
    for (const auto& [name, value] : request.headers) {
        if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) {
            throw TransportError("The request header \"" + name + "\" is not valid.");
        }
        // "Name;" is libcurl's form for a header sent with an empty value.
        append(headers, value.empty() ? name + ";" : name + ": " + value);
    }
    List connectTo;
    for (const auto& entry : request.connectTo) {
        append(connectTo, entry);
    }

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        throw TransportError("The HTTP library could not start a request.");
    }
    CURL* const h = easy.get();
    Transfer transfer;
    transfer.cancel = cancel;
    transfer.limit = request.maxBodyBytes;
    FileCloser bodyFile;
    if (!request.bodyFile.empty()) {
        // O_NOFOLLOW refuses a link as the last part of the path, and O_TRUNC discards the bytes
        // of an existing file. A newly created file gets mode 0600.
        bodyFile.fd = ::open(request.bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (bodyFile.fd < 0) {
            throw TransportError("Failed to open " + request.bodyFile.string() + ": " + std::strerror(errno));
        }
        transfer.file = bodyFile.fd;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    // A zero or negative timeout becomes 1, because libcurl reads 0 as no timeout. The same value
    // bounds both the connection and the whole transfer.
    const long timeoutMs = std::max<long>(1, static_cast<long>(request.timeout.count()));

    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http,https" : "https");
    // Redirects are not followed, and the redirect protocol list is still limited to https.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which matters when several threads send
    // requests.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    }
    if (connectTo) {
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // The buffer has to outlive curl_easy_perform; libcurl fills it with detail when a transfer
    // fails.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (request.maxBodyBytes != 0) {
        // Refused before the body when the announced length is already too long.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    }

    // headOnly turns any method into a request without a response body.
    if (request.headOnly || request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    else if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    else {
        if (request.method != "POST") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        // A POST always sends its body, even an empty one; other custom methods send a body only
        // when there is one. libcurl reads request.body in place, and it lives until send returns.
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    const CURLcode result = curl_easy_perform(h);
    // An abort counts as cancellation only while the token is set; the aborts for the size limit
    // and for write errors are caught by the next checks.
    if (result == CURLE_ABORTED_BY_CALLBACK && cancel != nullptr && cancel->isCancelled()) {
        throw CancelledError();
    }
    if (transfer.overLimit) {
        throw TransportError("Maximum file size exceeded");
    }
    if (transfer.writeError != 0) {
        throw TransportError("Failed writing received data to disk: " +
                             std::string(std::strerror(transfer.writeError)));
    }
    if (result != CURLE_OK) {
        // The request's size counts the bytes of it that were sent; none before the connection stood.
        long sentBytes = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sentBytes);
        // Also passes whether the failure was a timeout and whether any request bytes went out.
        throw TransportError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result),
                             result == CURLE_OPERATION_TIMEDOUT, sentBytes > 0);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

} // namespace postwick::platform
