#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include <QUrl>

#include "core/portal/QuillonInvoice.h"
#include "gui/portal/PortalDeadline.h"

namespace postwick::platform {
class CancellationToken;
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::gui::portal {

class QuillonAuth;

// Reads one invoice from the portal in the signed-in web view: checks that the portal
// answers, opens the invoice page, recognises an expired portal sign-in, scrapes the page
// and, when the page shows no company, reads it from the buyer's customer page. Used for one
// look-up, then dropped; main thread only.
class QuillonInvoiceFetcher final {
public:
    struct Limits {
        std::chrono::milliseconds reach{15000};
        std::chrono::milliseconds invoicePage{45000};
        std::chrono::milliseconds customerPage{20000};
        std::chrono::milliseconds poll{300};
    };

    // `cancel`, when given, stops the look-up at its next step with CancelledError.
    QuillonInvoiceFetcher(QuillonAuth& auth, const platform::DeploymentConfig& config, Limits limits,
                          std::shared_ptr<const platform::CancellationToken> cancel = {});

    // The invoice number in a scanned or typed text (the short link, or a bare number).
    [[nodiscard]] static std::optional<std::string> invoiceID(std::string_view text,
                                                              const platform::DeploymentConfig& config);

    // Throws QuillonInvoiceError (badCode for anything but ASCII digits, before any request;
    // unreachable, timeout, notSignedIn, noBuyer) or CancelledError. Ends within the limits of
    // its steps together: an invoice page that stops answering (its evaluations each have what
    // is left of the page's limit) is one that did not load, a customer page that does is one
    // that was not ready in time.
    [[nodiscard]] QCoro::Task<postwick::portal::QuillonInvoice> fetch(std::string invoiceID);

private:
    enum class PageState { Waiting, Ready, SignInShown };

    // Polls until the page of `ticket` is ready, shows the sign-in page, or the deadline passes
    // (or the page stops answering).
    [[nodiscard]] QCoro::Task<PageState> awaitPage(std::uint64_t ticket, QUrl url, std::string id, bool customer,
                                                   PortalDeadline deadline);
    void throwIfCancelled() const;

    QuillonAuth& m_auth;
    const platform::DeploymentConfig& m_config;
    Limits m_limits;
    std::shared_ptr<const platform::CancellationToken> m_cancel;
};

} // namespace postwick::gui::portal
