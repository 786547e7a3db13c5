#include "gui/portal/QuillonInvoiceFetcher.h"

#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include "core/platform/CancellationToken.h"
#include "core/platform/DeploymentConfig.h"
#include "core/portal/InvoiceScrape.h"
#include "core/portal/InvoiceShortLink.h"
#include "core/portal/PortalScripts.h"
#include "core/portal/PortalSite.h"
#include "core/portal/QuillonInvoiceError.h"
#include "gui/portal/PortalConversions.h"
#include "gui/portal/QuillonAuth.h"

namespace postwick::gui::portal {
namespace {

using postwick::portal::PortalScripts;
using postwick::portal::QuillonInvoiceError;

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QuillonInvoiceFetcher::QuillonInvoiceFetcher(QuillonAuth& auth, const platform::DeploymentConfig& config, Limits limits,
                                             std::shared_ptr<const platform::CancellationToken> cancel)
    : m_auth(auth)
    , m_config(config)
    , m_limits(limits)
    , m_cancel(std::move(cancel))
{
}

std::optional<std::string> QuillonInvoiceFetcher::invoiceID(std::string_view text,
                                                            const platform::DeploymentConfig& config)
{
    return postwick::portal::InvoiceShortLink(config.invoiceShortLinkHost).invoiceID(text);
}

void QuillonInvoiceFetcher::throwIfCancelled() const
{
    if (m_cancel) {
        m_cancel->throwIfCancelled();
    }
}

QCoro::Task<postwick::portal::QuillonInvoice> QuillonInvoiceFetcher::fetch(std::string invoiceID)
{
    // The number goes into an address and a script: nothing but ASCII digits gets that far.
    if (!postwick::portal::PortalSite::isPortalId(invoiceID)) {
        throw QuillonInvoiceError::badCode(invoiceID);
    }
    const postwick::portal::PortalSite& site = m_auth.site();

    const bool reachable = co_await m_auth.isReachable(m_limits.reach);
    throwIfCancelled();
    if (!reachable) {
        throw QuillonInvoiceError::unreachable();
    }

    const std::uint64_t invoiceLoad = m_auth.loadPage(QUrl(qs(site.invoiceUrl(invoiceID))));
    const PageState invoicePage = co_await awaitPage(invoiceLoad, invoiceID, false, m_limits.invoicePage);
    if (invoicePage == PageState::SignInShown) {
        throw QuillonInvoiceError::notSignedIn();
    }
    if (invoicePage != PageState::Ready) {
        throw QuillonInvoiceError::timeout(invoiceID, m_limits.invoicePage);
    }
    const bool form = co_await m_auth.evalBool(qs(PortalScripts::LoginFormProbe));
    throwIfCancelled();
    if (form) {
        throw QuillonInvoiceError::notSignedIn();
    }

    const QString raw = co_await m_auth.evalString(qs(postwick::portal::InvoiceScrape::script()));
    throwIfCancelled();
    const QByteArray json = raw.toUtf8();
    postwick::portal::InvoiceScrape scrape = postwick::portal::InvoiceScrape::read(
        invoiceID, std::string_view(json.constData(), static_cast<size_t>(json.size())), m_config.storeNameConversions);

    if (!scrape.customerProfileID.empty()) {
        const std::string profile = scrape.customerProfileID;
        const std::uint64_t customerLoad = m_auth.loadPage(QUrl(qs(site.customerUrl(profile))));
        const PageState customerPage = co_await awaitPage(customerLoad, profile, true, m_limits.customerPage);
        if (customerPage == PageState::Ready) {
            const QString company = co_await m_auth.evalString(qs(PortalScripts::CompanyRead));
            throwIfCancelled();
            scrape.invoice.address.company = postwick::portal::InvoiceScrape::companyFromCustomerPage(
                company.toStdString(), m_config.storeNameConversions);
        }
        // Not ready in time: the invoice stands without a company.
    }
    co_return scrape.invoice;
}

QCoro::Task<QuillonInvoiceFetcher::PageState>
QuillonInvoiceFetcher::awaitPage(std::uint64_t ticket, std::string id, bool customer, std::chrono::milliseconds limit)
{
    const postwick::portal::PortalSite& site = m_auth.site();
    const QString ready = customer ? qs(PortalScripts::CustomerReady) : qs(PortalScripts::invoiceReady(id));
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        throwIfCancelled();
        if (std::chrono::milliseconds(elapsed.elapsed()) >= limit) {
            co_return PageState::Waiting;
        }
        // Only a page that finished loading after this look-up asked for it counts.
        if (m_auth.loadFinishedSince(ticket)) {
            const auto address = pageAddressOf(m_auth.pageUrl());
            const bool exact = customer ? site.isCustomerPage(address, id) : site.isInvoicePage(address, id);
            if (!customer && site.isLoginPage(address)) {
                co_return PageState::SignInShown;
            }
            if (exact && co_await m_auth.evalBool(ready)) {
                throwIfCancelled();
                co_return PageState::Ready;
            }
            throwIfCancelled();
            if (!customer && co_await m_auth.evalBool(qs(PortalScripts::LoginFormProbe))) {
                throwIfCancelled();
                co_return PageState::SignInShown;
            }
        }
        co_await m_auth.pause(m_limits.poll);
    }
}

} // namespace postwick::gui::portal
