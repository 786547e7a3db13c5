#pragma once

#include <string>
#include <string_view>

namespace postwick::portal {

class PortalSite;

// The JavaScript texts evaluated in the portal's pages, one expression each.
class PortalScripts final {
public:
    // True when the page has a password input.
    static constexpr std::string_view LoginFormProbe = "!!document.querySelector('input[type=password]')";
    // True when the path contains "dashboard.php" or the visible text says sign-out/log out/logout.
    static constexpr std::string_view SignedInProbe =
        "location.pathname.indexOf('dashboard.php') !== -1 || "
        "/sign-out|log ?out/i.test(document.body ? document.body.innerText : '')";
    static constexpr std::string_view CustomerReady =
        "document.readyState === 'complete' && !!document.getElementById('companyname')";
    static constexpr std::string_view CompanyRead = "(document.getElementById('companyname') || {}).value || ''";

    // Empties the web storage (localStorage, sessionStorage) and the IndexedDB databases of
    // the document's origin. StorageClearDone turns true once it has finished, and then
    // StorageCleared says whether everything went. The outcome is left on the document
    // element, where scripts of another world can read it.
    static constexpr std::string_view ClearStorage =
        "(function () {"
        " var finish = function (ok) {"
        "  document.documentElement.setAttribute('data-postwick-storage-cleared', ok ? 'yes' : 'no'); };"
        " var ok = true;"
        " try { localStorage.clear(); sessionStorage.clear(); } catch (e) { ok = false; }"
        " if (!window.indexedDB || !indexedDB.databases) { finish(false); return ''; }"
        " indexedDB.databases().then(function (list) {"
        "  return Promise.all(list.map(function (db) {"
        "   return new Promise(function (resolve) {"
        "    var request = indexedDB.deleteDatabase(db.name);"
        "    request.onsuccess = function () { resolve(true); };"
        "    request.onerror = function () { resolve(false); };"
        "   });"
        "  }));"
        " }).then(function (results) { finish(ok && results.every(Boolean)); }, function () { finish(false); });"
        " return '';"
        "})()";
    static constexpr std::string_view StorageClearDone =
        "document.documentElement.hasAttribute('data-postwick-storage-cleared')";
    static constexpr std::string_view StorageCleared =
        "document.documentElement.getAttribute('data-postwick-storage-cleared') === 'yes'";

    // Results of the fill script.
    static constexpr std::string_view Submitted = "submitted";
    static constexpr std::string_view NoForm = "no-form";
    static constexpr std::string_view NoPasswordField = "no-password-field";
    static constexpr std::string_view NoUserField = "no-user-field";

    // True once the page has loaded and its address contains "id=" + the invoice number.
    // Throws std::invalid_argument unless the number is all ASCII digits.
    [[nodiscard]] static std::string invoiceReady(std::string_view invoiceNumber);

    // Fills and submits the sign-in form of the page it runs in, when that page is the
    // site's sign-in page (otherwise it changes nothing and gives ""). The credentials
    // enter only as JSON-encoded literals.
    [[nodiscard]] static std::string fillLogin(const std::string& user, const std::string& password,
                                               const PortalSite& site);

    // The one-element JSON list [text], safe inside a script: '<', '>', '&', U+2028 and
    // U+2029 are written as \u escapes. Text that is not UTF-8 gives [""].
    [[nodiscard]] static std::string jsonList(const std::string& text);
};

} // namespace postwick::portal
