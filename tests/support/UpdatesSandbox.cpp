/*
 * Runs a sandbox of its own with --updates-root pointing at the given folder and keeps the origin
 * of its "updates" service. The control endpoints under /__control are reached with a fresh
 * cpp-httplib client on each call.
 */
#include "support/UpdatesSandbox.h"

#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace postwick::test {

// m_process is declared before m_origin, so the process is running before the origin is looked up;
// a missing "updates" service throws here.
UpdatesSandbox::UpdatesSandbox(const std::filesystem::path& root)
    : m_process(POSTWICK_SANDBOX_PATH, {"--updates-root=" + root.string()})
    , m_origin(m_process.origin("updates"))
{
}

std::string UpdatesSandbox::url(const std::string& path) const
{
    return m_origin + path;
}

std::vector<std::string> UpdatesSandbox::requests() const
{
    httplib::Client client(m_origin);
    const auto result = client.Get("/__control/requests");
    // The call throws on no reply or a non-200 status, and the body must be a JSON array of
    // strings or parsing throws.
    if (!result || result->status != 200) {
        throw std::runtime_error("the update stand-in did not list its requests");
    }
    return nlohmann::json::parse(result->body).get<std::vector<std::string>>();
}

void UpdatesSandbox::release() const
{
    // The reply is not checked.
    httplib::Client client(m_origin);
    (void)client.Post("/__control/release", "{}", "application/json");
}

} // namespace postwick::test
