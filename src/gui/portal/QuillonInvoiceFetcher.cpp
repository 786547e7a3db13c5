/*
 * Looks up one invoice through the shared web view in a fixed sequence: it probes that the portal
 * answers, loads the invoice page by load ticket, and polls it with scripts until it is ready or
 * shows sign-in. It then scrapes the page and, when the scrape names a customer profile, loads
 * that page for the company. One deadline for the whole look-up is shared out among the steps.
 * Silence is told from a plain "no" by comparing QuillonAuth's unanswered count before and after
 * an evaluation. Cancellation is checked again after every suspension, since the token may be set
 * while a step waits.
 */
#include "gui/portal/QuillonInvoiceFetcher.h"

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
#include "gui/portal/PortalDeadline.h"
#include "gui/portal/QuillonAuth.h"

namespace postwick::gui::portal {
namespace {

using postwick::portal::PortalScripts;
using postwick::portal::QuillonInvoiceError;

QString qs(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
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
    // Static, so a caller can pull the number out of scanned text before any fetcher exists.
    return postwick::portal::InvoiceShortLink(config.invoiceShortLinkHost).invoiceID(text);
}

void QuillonInvoiceFetcher::throwIfCancelled() const
{
    // Without a token the look-up cannot be cancelled; with one, a set token throws CancelledError
    // here.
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
    // The whole look-up has the limits of its steps together; each step has what is left of it.
    const PortalDeadline lookUp(m_limits.reach + m_limits.invoicePage + m_limits.customerPage);

    const bool reachable = co_await m_auth.isReachable(lookUp.within(m_limits.reach));
    throwIfCancelled();
    if (!reachable) {
        throw QuillonInvoiceError::unreachable();
    }

    // Reading the page counts against its limit too: a page that stops answering once it is in
    // has not loaded for the clerk either.
    const PortalDeadline invoiceDeadline(lookUp.within(m_limits.invoicePage));
    // If this count rises during any later evaluation on the invoice page, that page was replaced,
    // so its empty answers are not real ones and throwIfSilent reports a timeout instead.
    const std::uint64_t unanswered = m_auth.unansweredCount();
    const auto throwIfSilent = [&] {
        if (m_auth.unansweredCount() != unanswered) {
            throw QuillonInvoiceError::timeout(invoiceID, m_limits.invoicePage);
        }
    };
    const QUrl invoiceUrl(qs(site.invoiceUrl(invoiceID)));
    // The ticket ties the wait to this load, so a page shown before, such as an earlier invoice,
    // is not taken for this one.
    const std::uint64_t invoiceLoad = m_auth.loadPage(invoiceUrl);
    const PageState invoicePage = co_await awaitPage(invoiceLoad, invoiceUrl, invoiceID, false, invoiceDeadline);
    if (invoicePage == PageState::SignInShown) {
        throw QuillonInvoiceError::notSignedIn();
    }
    if (invoicePage != PageState::Ready) {
        throw QuillonInvoiceError::timeout(invoiceID, m_limits.invoicePage);
    }
    // A page at the invoice address that passed the ready check can still carry the sign-in form,
    // and that is read as an expired sign-in.
    const bool form = co_await m_auth.evalBool(qs(PortalScripts::LoginFormProbe), invoiceDeadline.left());
    throwIfCancelled();
    throwIfSilent();
    if (form) {
        throw QuillonInvoiceError::notSignedIn();
    }

    const QString raw =
        co_await m_auth.evalString(qs(postwick::portal::InvoiceScrape::script()), invoiceDeadline.left());
    throwIfCancelled();
    throwIfSilent();
    const QByteArray json = raw.toUtf8();
    postwick::portal::InvoiceScrape scrape = postwick::portal::InvoiceScrape::read(
        invoiceID, std::string_view(json.constData(), static_cast<size_t>(json.size())), m_config.storeNameConversions);

    // Only a scrape that names a customer profile leads to a second page; short of cancellation,
    // nothing in this step throws, it can only leave the company out.
    if (!scrape.customerProfileID.empty()) {
        const std::string profile = scrape.customerProfileID;
        const PortalDeadline customerDeadline(lookUp.within(m_limits.customerPage));
        const QUrl customerUrl(qs(site.customerUrl(profile)));
        const std::uint64_t customerLoad = m_auth.loadPage(customerUrl);
        // customer is true, so awaitPage never reports SignInShown here and runs no sign-in probe.
        const PageState customerPage = co_await awaitPage(customerLoad, customerUrl, profile, true, customerDeadline);
        if (customerPage == PageState::Ready) {
            const std::uint64_t before = m_auth.unansweredCount();
            const QString company = co_await m_auth.evalString(qs(PortalScripts::CompanyRead), customerDeadline.left());
            throwIfCancelled();
            // A page that stopped answering is one that was not ready in time.
            if (m_auth.unansweredCount() == before) {
                scrape.invoice.address.company = postwick::portal::InvoiceScrape::companyFromCustomerPage(
                    company.toStdString(), m_config.storeNameConversions);
            }
        }
        // Not ready in time: the invoice stands without a company.
    }
    co_return scrape.invoice;
}

// Each round checks cancellation, then the deadline, and only if this ticket's load has finished
// does it check the address and run the ready script; otherwise it pauses m_limits.poll (300 ms by
// default) and tries again.
QCoro::Task<QuillonInvoiceFetcher::PageState>
QuillonInvoiceFetcher::awaitPage(std::uint64_t ticket, QUrl url, std::string id, bool customer, PortalDeadline deadline)
{
    const postwick::portal::PortalSite& site = m_auth.site();
    const QString ready = customer ? qs(PortalScripts::CustomerReady) : qs(PortalScripts::invoiceReady(id));
    for (;;) {
        throwIfCancelled();
        if (deadline.passed()) {
            // A load still unfinished at the deadline may be held by a stuck renderer that would
            // block later loads too; giveUpLoad replaces the page unless it is the one asked for
            // and still answers.
            if (!m_auth.loadFinishedSince(ticket)) {
                co_await m_auth.giveUpLoad(url);
                throwIfCancelled();
            }
            co_return PageState::Waiting;
        }
        // Only a page that finished loading after this look-up asked for it counts.
        if (m_auth.loadFinishedSince(ticket)) {
            const auto address = pageAddressOf(m_auth.pageUrl());
            // The finished load may have landed somewhere other than the requested invoice or
            // customer, so the address must match exactly before the ready script counts.
            const bool exact = customer ? site.isCustomerPage(address, id) : site.isInvoicePage(address, id);
            // Checked before the ready script: a finished load that ends on the sign-in address
            // means the portal session has expired.
            if (!customer && site.isLoginPage(address)) {
                co_return PageState::SignInShown;
            }
            // Each evaluation has what is left of the limit; one left unanswered has spent it.
            const std::uint64_t unanswered = m_auth.unansweredCount();
            // When the address does not match, the ready script is never run, and the round goes
            // on to the sign-in probe and then another pause.
            if (exact && co_await m_auth.evalBool(ready, deadline.left())) {
                throwIfCancelled();
                co_return PageState::Ready;
            }
            throwIfCancelled();
            // The page went silent and was replaced: fetch turns Waiting into a timeout for the
            // invoice page and into a missing company for the customer page.
            if (m_auth.unansweredCount() != unanswered) {
                co_return PageState::Waiting;
            }
            // The sign-in form can also appear on a page whose address is not the sign-in page's.
            if (!customer && co_await m_auth.evalBool(qs(PortalScripts::LoginFormProbe), deadline.left())) {
                throwIfCancelled();
                co_return PageState::SignInShown;
            }
            throwIfCancelled();
            if (m_auth.unansweredCount() != unanswered) {
                co_return PageState::Waiting;
            }
        }
        co_await m_auth.pause(m_limits.poll);
    }
}

} // namespace postwick::gui::portal
