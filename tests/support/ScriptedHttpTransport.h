#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/HttpTransport.h"
#include "core/platform/TransportError.h"

namespace postwick::test {

// Passes every request on to another transport, except the ones a test made fail: before
// any byte left (the server never saw it) or after the server answered (the answer lost on
// the way back). Requests are sent from worker threads.
class ScriptedHttpTransport final : public platform::HttpTransport {
public:
    enum class Failure { BeforeSending, AfterSending };

    explicit ScriptedHttpTransport(platform::HttpTransport& inner)
        : m_inner(inner)
    {
    }

    // The next request with this method whose URL contains `urlPart` fails so.
    void failNext(std::string method, std::string urlPart, Failure failure)
    {
        const std::lock_guard lock(m_mutex);
        m_failures.push_back({std::move(method), std::move(urlPart), failure});
    }

    [[nodiscard]] platform::HttpResponse send(const platform::HttpRequest& request,
                                              const platform::CancellationToken* cancel = nullptr) override
    {
        const auto failure = take(request);
        if (!failure) {
            return m_inner.send(request, cancel);
        }
        if (*failure == Failure::BeforeSending) {
            throw platform::TransportError("Couldn't connect to server", false, false);
        }
        (void)m_inner.send(request, cancel);
        throw platform::TransportError("Connection reset by peer", false, true);
    }

private:
    struct Scripted {
        std::string method;
        std::string urlPart;
        Failure failure;
    };

    std::optional<Failure> take(const platform::HttpRequest& request)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
            if (it->method == request.method && request.url.find(it->urlPart) != std::string::npos) {
                const Failure failure = it->failure;
                m_failures.erase(it);
                return failure;
            }
        }
        return std::nullopt;
    }

    platform::HttpTransport& m_inner;
    std::mutex m_mutex;
    std::vector<Scripted> m_failures;
};

} // namespace postwick::test
