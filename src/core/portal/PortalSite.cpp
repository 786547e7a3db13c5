/*
 * Builds portal URLs from a configured host and port, and decides whether a parsed page address
 * belongs to the portal. The URL builders and page tests all require ASCII-digit ids. The page
 * tests compare scheme, host and port exactly, then the path, then the raw query pairs.
 * allowsNavigation adds only about:blank to the portal pages.
 */
#include "core/portal/PortalSite.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/platform/DeploymentConfig.h"

namespace postwick::portal {
namespace {

const std::string& requireDigits(const std::string& text)
{
    if (!PortalSite::isPortalId(text)) {
        throw std::invalid_argument("a portal id is ASCII digits only");
    }
    // Returning the reference lets the URL builders append the checked id in the same expression.
    return text;
}

// The name=value pairs of an encoded query, as written.
std::vector<std::pair<std::string, std::string>> queryPairs(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t pos = 0;
    // The <= bound makes an empty query yield one empty pair and keeps the piece after the last
    // '&'. Pairs are not percent-decoded, so ids compare as written.
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string piece = query.substr(pos, end - pos);
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) {
            pairs.emplace_back(piece, std::string());
        }
        else {
            pairs.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        }
        pos = end + 1;
    }
    return pairs;
}

// The query names the sub-command and gives the id, every time it gives one, as `id`.
bool queryNames(const std::string& query, const std::string& subcmd, const std::string& id)
{
    bool hasSubcmd = false;
    bool hasId = false;
    for (const auto& [name, value] : queryPairs(query)) {
        if (name == "subcmd" && value == subcmd) {
            hasSubcmd = true;
        }
        else if (name == "id") {
            // Any id that differs rejects the query, so "id=42&id=43" fails for 42; a subcmd with
            // another value is passed over.
            if (value != id) {
                return false;
            }
            hasId = true;
        }
    }
    return hasSubcmd && hasId;
}

} // namespace

PortalSite::PortalSite(std::string host, int port)
    : m_host(std::move(host))
    , m_port(port)
{
}

PortalSite PortalSite::fromConfig(const platform::DeploymentConfig& config)
{
    return PortalSite(config.portalHost, config.portalPort);
}

std::string PortalSite::origin() const
{
    std::string origin = "https://" + m_host;
    if (m_port != 443) {
        origin += ":" + std::to_string(m_port);
    }
    return origin;
}

std::string PortalSite::loginUrl() const
{
    return origin() + LoginPath;
}

bool PortalSite::isPortalId(std::string_view text) noexcept
{
    // An empty text is not an id; only '0' to '9' count, so signs and non-ASCII digits fail.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PortalSite::invoiceUrl(const std::string& invoiceNumber) const
{
    return origin() + InvoicePath + "?subcmd=_detail_invoice&id=" + requireDigits(invoiceNumber);
}

std::string PortalSite::customerUrl(const std::string& profileID) const
{
    return origin() + CustomerPath + "?subcmd=_update-customer&id=" + requireDigits(profileID);
}

bool PortalSite::isInvoicePage(const PageAddress& address, const std::string& invoiceNumber) const
{
    // An empty or non-digit number never matches, even when the query carries that same text.
    return isPortalId(invoiceNumber) && isPortalPage(address) && address.path == InvoicePath &&
           queryNames(address.query, "_detail_invoice", invoiceNumber);
}

bool PortalSite::isCustomerPage(const PageAddress& address, const std::string& profileID) const
{
    return isPortalId(profileID) && isPortalPage(address) && address.path == CustomerPath &&
           queryNames(address.query, "_update-customer", profileID);
}

bool PortalSite::isPortalPage(const PageAddress& address) const
{
    // Whole-text, letter-case-sensitive: a subdomain or a differently written host is another site.
    return address.scheme == "https" && address.host == m_host && address.port == m_port;
}

bool PortalSite::allowsNavigation(const PageAddress& address) const
{
    if (address.scheme == "about") {
        // Besides portal pages, only about:blank with no host is allowed.
        return address.host.empty() && address.path == "blank";
    }
    return isPortalPage(address);
}

bool PortalSite::isLoginPage(const PageAddress& address) const
{
    return isPortalPage(address) && address.path == LoginPath;
}

bool PortalSite::isSignedInPage(const PageAddress& address) const
{
    // Any portal page other than the sign-in path counts as signed in; the path alone decides.
    return isPortalPage(address) && address.path != LoginPath;
}

} // namespace postwick::portal
