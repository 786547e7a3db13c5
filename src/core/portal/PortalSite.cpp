#include "core/portal/PortalSite.h"

#include "core/platform/DeploymentConfig.h"

namespace postwick::portal {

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

bool PortalSite::isPortalPage(const PageAddress& address) const
{
    // Whole-text, letter-case-sensitive: a subdomain or a differently written host is another site.
    return address.scheme == "https" && address.host == m_host && address.port == m_port;
}

bool PortalSite::allowsNavigation(const PageAddress& address) const
{
    if (address.scheme == "about") {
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
    return isPortalPage(address) && address.path != LoginPath;
}

} // namespace postwick::portal
