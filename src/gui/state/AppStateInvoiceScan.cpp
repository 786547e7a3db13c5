// A scanned invoice: its details from the portal, handed to the New Label screen.
#include <algorithm>
#include <exception>
#include <utility>

#include <QPointer>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/portal/InvoiceAttention.h"
#include "core/portal/QuillonInvoiceError.h"
#include "core/stores/ErrorLog.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/portal/QuillonInvoiceFetcher.h"
#include "gui/state/AppState.h"
#include "gui/state/AppStateDetail.h"

namespace postwick::gui::state {

using namespace detail;

// Starts the look-up of a scanned code. A code that arrives while a look-up is loading, or outside
// the Main flow, is dropped, not queued.
void AppState::handleInvoiceScan(const QString& code)
{
    if (m_flow != AppFlow::Main || m_scanBusy || m_scanRunning) {
        return;
    }
    const std::string text = code.toStdString();
    // An empty result means no invoice ID could be taken from the text: the status shows the
    // bad-code message and the busy state is never set.
    const std::optional<std::string> id = portal::QuillonInvoiceFetcher::invoiceID(text, m_services.config);
    if (!id) {
        setScanStatus(qs(postwick::portal::QuillonInvoiceError::badCode(text).what()));
        return;
    }
    // The task is started and not awaited; it clears the busy state itself when it ends.
    setScanBusy(true);
    setScanStatus(qs("Loading invoice " + *id + " from quillon…"));
    (void)runInvoiceScan(*id);
}

QCoro::Task<> AppState::runInvoiceScan(std::string invoiceID)
{
    // The QPointer turns null if the AppState is destroyed while a co_await is suspended, so each
    // resume checks it before touching members.
    QPointer<AppState> self(this);
    m_scanRunning = true;
    // Each run gets its own token, kept in m_scanCancel so signOut can cancel it. The local copy
    // lets this run check its own token even if a later run replaces the member.
    m_scanCancel = std::make_shared<platform::CancellationToken>();
    const auto cancel = m_scanCancel;
    portal::QuillonInvoiceFetcher::Limits limits;
    limits.reach = m_timings.invoiceReachTimeout;
    limits.invoicePage = m_timings.invoicePageTimeout;
    limits.customerPage = m_timings.customerPageTimeout;
    limits.poll = m_timings.pollInterval;
    portal::QuillonInvoiceFetcher fetcher(m_services.auth, m_services.config, limits, cancel);

    std::optional<postwick::portal::QuillonInvoice> invoice;
    std::exception_ptr failure;
    // A failing fetch is caught and kept, not thrown, so the failure branch below can report it.
    try {
        invoice = co_await fetcher.fetch(invoiceID);
    }
    catch (...) {
        failure = std::current_exception();
    }
    // Signed out meanwhile: Sign Out has closed the look-up already.
    if (!self || cancel->isCancelled()) {
        co_return;
    }
    if (invoice) {
        setScannedInvoice(invoice);
        fillFromInvoice(*invoice);
        setScanStatus(qs("Invoice " + invoiceID + ": " + invoice->buyerName + " — label filled."));
        // The busy state stays set until the alert is closed, so scans made meanwhile are ignored.
        // Sign Out can happen during the alert, hence the second check.
        co_await invoiceAttentionAlert(*invoice);
        if (!self || cancel->isCancelled()) {
            co_return;
        }
    }
    else {
        // The failure goes to the status line and to the error log, with a popup.
        setScanStatus(qs(describe(failure)));
        record(m_services.errorLog, "Quillon Invoice " + invoiceID, failure, true);
    }
    // A cancelled run skips this cleanup, because signOut has already cleared these flags and
    // emitted the signal.
    m_scanRunning = false;
    setScanBusy(false);
    Q_EMIT scanTaskEnded();
}

// The invoice is taken by value, so the coroutine keeps its own copy across the suspension.
// Invoices that need no attention show nothing; otherwise a critical alert with one OK button is
// shown and its answer is ignored.
QCoro::Task<> AppState::invoiceAttentionAlert(postwick::portal::QuillonInvoice invoice)
{
    const auto attention = postwick::portal::InvoiceAttention::of(invoice);
    if (!attention) {
        co_return;
    }
    AsyncPrompter prompter(m_services.prompter);
    platform::Alert alert{platform::AlertStyle::Critical, attention->title, attention->message, {"OK"}};
    (void)co_await prompter.ask(std::move(alert));
}

} // namespace postwick::gui::state
