#include "core/portal/PortalScripts.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/portal/PortalSite.h"

namespace postwick::portal {
namespace {

// Inside a JSON text these characters only occur within strings, so escaping them there
// keeps the value and stops the text from closing a script element or a line.
std::string escapeForScript(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') {
            out += "\\u003c";
        }
        else if (c == '>') {
            out += "\\u003e";
        }
        else if (c == '&') {
            out += "\\u0026";
        }
        else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                 (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string PortalScripts::jsonList(const std::string& text)
{
    try {
        return escapeForScript(nlohmann::json::array({text}).dump());
    }
    catch (const nlohmann::json::exception&) {
        return "[\"\"]";
    }
}

std::string PortalScripts::invoiceReady(std::string_view invoiceNumber)
{
    if (!PortalSite::isPortalId(invoiceNumber)) {
        throw std::invalid_argument("an invoice number is digits only");
    }
    return "document.readyState === 'complete' && location.href.indexOf('id=" + std::string(invoiceNumber) +
           "') !== -1";
}

std::string PortalScripts::fillLogin(const std::string& user, const std::string& password, const PortalSite& site)
{
    // The page is checked again in the script itself: a navigation may have replaced the
    // document between the caller's check and the evaluation.
    return "(function () {"
           " if (location.origin !== " +
           jsonList(site.origin()) + "[0] || location.pathname !== " + jsonList(PortalSite::LoginPath) +
           "[0]) { return ''; }"
           " var pw = document.querySelector('input[type=password]');"
           " if (!pw) { return 'no-password-field'; }"
           " var form = pw.form || document.forms[0] || null;"
           " var scope = form || document;"
           " var user = scope.querySelector('input[type=email], input[type=text]');"
           " if (!user) { return 'no-user-field'; }"
           " user.value = " +
           jsonList(user) + "[0]; pw.value = " + jsonList(password) +
           "[0];"
           " user.dispatchEvent(new Event('input', {bubbles: true}));"
           " pw.dispatchEvent(new Event('input', {bubbles: true}));"
           " if (form) { if (typeof form.requestSubmit === 'function') { form.requestSubmit(); } else { form.submit(); "
           "}"
           " return 'submitted'; }"
           " return 'no-form';"
           " })()";
}

} // namespace postwick::portal
