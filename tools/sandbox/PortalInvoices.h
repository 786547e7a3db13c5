#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>

namespace postwick::sandbox {

// The portal stand-in's invoice pages (/staff/buyers.php?subcmd=_detail_invoice&id=N) and
// customer pages (/staff/users.php?subcmd=_update-customer&id=P), for a signed-in browser
// only; others are sent to the sign-in page. GET /__control/stats counts the requests per
// page ("GET /staff/buyers.php?id=12345").
class PortalInvoices final {
public:
    using SignedIn = std::function<bool(const httplib::Request&)>;

    explicit PortalInvoices(SignedIn signedIn);
    void install(httplib::Server& server);

    // The invoice numbers it has pages for, in increasing order.
    [[nodiscard]] static std::vector<std::string> knownInvoices();

private:
    void count(const httplib::Request& req);

    SignedIn m_signedIn;
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
};

} // namespace postwick::sandbox
